// Long random sequences of user actions on the real window, checked after every action against
// the program's invariants and against a small model of what the user must see.
// QELM_RANDOM_ACTIONS sets the number of actions per seed (make soak); QELM_RANDOM_SEED runs one seed;
// QELM_RANDOM_PROGRESS prints how far a long run is, every ten seconds.
#include "window_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// For a refused file, name and samples stay empty and 0: act() reads them only when refusal is
// null.
struct TestFile {
    std::string path, name;
    long samples;           // in the file
    const char* refusal;    // null when accepted
};

// What the user must see, worked out from the rules of each action alone.
struct Model {
    // The defaults are what a fresh window shows before a load; check() compares the labels and
    // the slider with them from the first action on.
    bool loaded = false;
    long maxsize = 0, selsize = 0, selFreqSize = 0;
    std::string segmentLabel = "1024", frameLabel = "64";
    long minimum = 0, maximum = 100, value = 0, dragInterval = 10;
    std::string name = "name", points = "points", position = "position";

    // Equality counts: 1024 samples with a segment of 1024 leave exactly one position, 0. Before a
    // load there is no segment, whatever the sizes.
    bool segment() const { return loaded && selsize <= maxsize; }
    void resetSlider()
    {
        // Goes negative when the recording is shorter than the segment: 1000 samples with 1024
        // give -24, and a drag interval of 0. For 22050 samples they are 21026 and 420.
        maximum = maxsize - selsize;
        value = minimum;
        dragInterval = (maxsize - selsize) / 50;
        if (segment())
            position = "0";
    }
};

class RandomUseTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The tone is longer than the 22050 samples a load keeps, so the whole of it exercises the
        // cut. Its peak stays below 25000 and fits int16_t.
        std::vector<int16_t> tone(30000), silence(5000, 0);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = int16_t(20000 * std::sin(0.031 * double(i)) + 5000 * std::sin(1.3 * double(i)));
        const auto first = [&](long n) { return std::vector<int16_t>(tone.begin(), tone.begin() + n); };
        files_ = {
            {wavFile("full.wav", first(22050)), "full.wav", 22050, nullptr},
            {wavFile("long.wav", tone), "long.wav", 30000, nullptr},
            {wavFile("short.wav", first(1000)), "short.wav", 1000, nullptr},
            {wavFile("three thousand.wav", first(3000)), "three thousand.wav", 3000, nullptr},
            {wavFile("exact.wav", first(1024)), "exact.wav", 1024, nullptr},
            {wavFile("empty.wav", {}), "empty.wav", 0, nullptr},
            {wavFile("silent.wav", silence), "silent.wav", 5000, nullptr},
            {writeFile("stereo.wav", wav::riff("WAVE", {wav::fmtChunk(2), wav::dataChunk(first(4000))})), "", 0,
             "Sorry, this program is for single-channel only"},
            {writeFile("truncated.wav", wav::riff("WAVE", {wav::fmtChunk(), wav::chunkDeclaring("data", 9000, wav::samplesPayload(first(100)))})),
             "", 0, "can not read wave data"},
            {(dir_ / "missing.wav").string(), "", 0, "file not found"},
            {dir_.string(), "", 0, "file not found"},
        };
    }

    // One random action: performs it, updates the model, returns the script line and the messages expected.
    std::pair<std::string, std::string> act(std::mt19937& rng)
    {
        // One draw out of a hundred picks the action, so the bounds below are cumulative
        // percentages: 10 open, 3 cancel, 12 segment, 10 frame, 30 drag, 15 release, 10 back and
        // 10 forw.
        const int pick = std::uniform_int_distribution<int>(0, 99)(rng);
        std::string expected;
        if (pick < 10) {
            const TestFile& file = files_[std::uniform_int_distribution<std::size_t>(0, files_.size() - 1)(rng)];
            // A refused file leaves the model untouched, so check() then demands that the earlier
            // recording, labels and slider all survived.
            if (file.refusal) {
                expected = std::string("message (120,120): ") + file.refusal + "\n";
            } else {
                if (file.samples > 22050)
                    expected = "message (120,120): Sorry, this program cut data\n";
                model_.loaded = true;
                model_.maxsize = std::min(file.samples, 22050L);
                model_.name = file.name;
                model_.points = std::to_string(model_.maxsize);
                // Set here as well as in resetSlider(), which leaves the label alone when the file
                // is too short for a segment; a load shows 0 either way.
                model_.position = "0";
                // The sizes come from the selectors' labels, so a choice made before any load
                // takes effect now. They must be set before resetSlider(), which computes the
                // range from them.
                model_.selsize = std::stol(model_.segmentLabel);
                model_.selFreqSize = std::stol(model_.frameLabel);
                model_.resetSlider();
            }
            return {"open " + file.path, expected};
        }
        if (pick < 13)
            return {"cancel", ""};
        if (pick < 25) {
            const char* items[] = {"512", "1024", "2048", "4096"};
            const std::string item = items[rng() % 4];
            model_.segmentLabel = item;
            if (model_.loaded) {
                model_.selsize = std::stol(item);
                model_.resetSlider();
            }
            return {"segment " + item, ""};
        }
        if (pick < 35) {
            const char* items[] = {"32", "64", "128"};
            const std::string item = items[rng() % 3];
            model_.frameLabel = item;
            if (model_.loaded) {
                model_.selFreqSize = std::stol(item);
                // Choosing a frame length also puts the segment back to 1024, even from 4096, so
                // the slider's range changes with it.
                model_.selsize = 1024;
                model_.segmentLabel = "1024"; // the selector shows the length in effect
                model_.resetSlider();
            }
            return {"frame " + item, ""};
        }
        if (pick < 65) {
            long p;
            switch (rng() % 5) {
            case 0: p = model_.maximum; break;
            case 1: p = model_.minimum; break;
            // Cases 2 and 3 ask for positions beyond either end. The script gets the raw number,
            // while the model expects it clamped.
            case 2: p = model_.maximum + 1 + long(rng() % 100); break;
            case 3: p = -1 - long(rng() % 100); break;
            default: p = std::uniform_int_distribution<long>(0, 22050)(rng); break;
            }
            // std::clamp needs its lower bound not above the upper one. With a recording shorter
            // than the segment the maximum is negative, and the value stays where it was.
            if (model_.maximum >= model_.minimum)
                model_.value = std::clamp(p, model_.minimum, model_.maximum);
            // Before a load the slider still moves within 0 to 100, but the position label keeps
            // its text because there is no segment.
            if (model_.segment())
                model_.position = std::to_string(model_.value);
            return {"drag " + std::to_string(p), ""};
        }
        if (pick < 80)
            return {"release", ""};
        const bool back = pick < 90;
        // Without a segment both buttons leave everything as it is. With one, a step at either end
        // stays there.
        if (model_.segment()) {
            model_.value = back ? std::max(model_.value - 1, 0L) : std::min(model_.value + 1, model_.maximum);
            model_.position = std::to_string(model_.value);
        }
        return {back ? "back" : "forw", ""};
    }

    // Everything that must hold between events; returns what is wrong, or nothing.
    std::string check() const
    {
        const auto differ = [](const char* what, const std::string& actual, const std::string& expected) {
            return actual == expected ? std::string() : std::string(what) + " is '" + actual + "', expected '" + expected + "'";
        };
        for (const std::string& problem :
             {differ("name label", label("newvlab_000"), model_.name), differ("points label", label("newvlab_012"), model_.points),
              differ("position label", label("newvlab_013"), model_.position),
              differ("segment selector", text(WSCcomboBox::kClassName, "newcomb_000"), model_.segmentLabel),
              differ("frame selector", text(WSCcomboBox::kClassName, "newcomb_001"), model_.frameLabel),
              differ("slider minimum", slider(WSNminimum), std::to_string(model_.minimum)),
              differ("slider maximum", slider(WSNmaximum), std::to_string(model_.maximum)),
              differ("slider value", slider(WSNvalue), std::to_string(model_.value)),
              differ("slider drag interval", slider(WSNdragInterval), std::to_string(model_.dragInterval))})
            if (!problem.empty())
                return problem;
        // From here on the program's own globals are compared with the model, not just what the
        // window displays.
        if ((siii != nullptr) != model_.loaded)
            return "recording held or not held against the model";
        if (model_.loaded && (maxsize != model_.maxsize || selsize != model_.selsize || selFreqSize != model_.selFreqSize))
            return "sizes differ from the model";
        if (!model_.loaded && (maxsize != 0 || selsize != 0 || selFreqSize != 0 || sampleFreq != 0))
            return "numbers changed before a load";
        if ((seliii != nullptr) != model_.segment())
            return "segment present or absent against the model";
        if (seliii) {
            if (!selRe || !selIm || !power || !phase || !resultPow || !resultPhs)
                return "an analysis array is missing while a segment exists";
            // Comes before the comparison below, which would otherwise read outside siii.
            if (model_.value < 0 || model_.value + selsize > maxsize)
                return "the segment leaves the recording";
            if (!std::equal(seliii, seliii + selsize, siii + model_.value))
                return "the segment does not hold the samples at the slider's position";
            // The part of the maps in use: a segment of 1024 with frame 64 gives 960 rows of 32
            // values, 30720 in all.
            const long used = long(selsize - selFreqSize) * (selFreqSize / 2);
            // The edge is about 128.065 rather than 128, so a phase value may lie slightly below 0
            // or above 256.
            const double phaseEdge = 128.0 * 3.141592653589793 / 3.14 + 1e-9;
            // A stride of 7 keeps the check cheap after every action; being odd, it still visits
            // every column, as a row holds 16, 32 or 64 values.
            for (long k = 0; k < used; k += 7) {
                // Written as a negated range test so that NaN fails too.
                if (!(resultPow[k] >= 0 && resultPow[k] <= 255 + 1e-9))
                    return "power map value out of range";
                if (!(resultPhs[k] >= 128 - phaseEdge && resultPhs[k] <= 128 + phaseEdge))
                    return "phase map value out of range";
            }
        }
        return {};
    }

    // Each round lets act() advance the model, runs the line it returns in the window, then
    // compares the two. The first mismatch ends the seed, and its message names the seed, action
    // and script line needed to repeat it.
    void runSeed(unsigned seed, long actions)
    {
        std::mt19937 rng(seed);
        const bool progress = std::getenv("QELM_RANDOM_PROGRESS") != nullptr;
        using Clock = std::chrono::steady_clock;
        const Clock::time_point started = Clock::now();
        Clock::time_point nextReport = started + std::chrono::seconds(10);
        for (long i = 0; i < actions; ++i) {
            if (progress && Clock::now() >= nextReport) {
                const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
                const double rate = double(i) / seconds;
                const long left = long(double(actions - i) / rate);
                std::fprintf(stderr, "soak: %ld of %ld actions, %.0f a second, about %ld min %02ld s left\n", i, actions, rate,
                             left / 60, left % 60);
                // Advanced from the planned time, not from now, so a slow action does not shift
                // later reports.
                nextReport += std::chrono::seconds(10);
            }
            const auto [line, expected] = act(rng);
            const BatchResult result = batch(line + "\n");
            const std::string where = "seed " + std::to_string(seed) + ", action " + std::to_string(i) + " (" + line + ")";
            ASSERT_EQ(result.status, 0) << where << ": " << result.err;
            ASSERT_EQ(result.out, expected) << where;
            const std::string problem = check();
            ASSERT_EQ(problem, "") << where;
        }
    }

    std::vector<TestFile> files_;
    Model model_;
};

long actionsPerSeed()
{
    const char* count = std::getenv("QELM_RANDOM_ACTIONS");
    return count ? std::atol(count) : 1000;
}

TEST_F(RandomUseTest, FixedSeeds)
{
    std::vector<unsigned> seeds = {1, 2, 3};
    if (const char* seed = std::getenv("QELM_RANDOM_SEED"))
        seeds = {unsigned(std::strtoul(seed, nullptr, 10))};
    long ran = 0;
    for (unsigned seed : seeds) {
        // The fixture object serves all seeds, so the model has to be reset along with the window,
        // or the first check would compare against the last seed's state.
        SetUp(); // a fresh window and model for every seed
        model_ = Model();
        runSeed(seed, actionsPerSeed());
        // A failed ASSERT returns only from runSeed(), so the test must stop here itself; the
        // summary below is printed only when all seeds passed.
        if (HasFatalFailure())
            return;
        ran += actionsPerSeed();
    }
    std::printf("random use: %ld actions from seed%s", ran, seeds.size() > 1 ? "s" : "");
    for (unsigned seed : seeds)
        std::printf(" %u", seed);
    std::printf(", every one checked\n");
}

} // namespace
