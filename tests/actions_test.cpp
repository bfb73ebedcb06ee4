// The user's actions on the real window, performed through the batch engine as a person's
// gestures fire them, checked through labels, slider properties, state, messages and pixels.
#include "window_fixture.h"

#include <QComboBox>
#include <QImage>
#include <QWidget>

#include <fstream>

namespace {

using ActionsTest = WindowTest;

// The two sines add up to at most 15000, inside the int16_t range. Their periods differ, so a
// segment taken from a wrong offset shows up in a comparison.
std::vector<int16_t> tone(long count)
{
    std::vector<int16_t> s(count);
    for (long i = 0; i < count; ++i)
        s[i] = int16_t(12000 * std::sin(0.05 * double(i)) + 3000 * std::sin(0.71 * double(i)));
    return s;
}

// Everything a user can see or a later action depends on, to tell "nothing changed".
struct Observed {
    std::vector<std::string> texts;
    int32_t maxsize, selsize, selFreqSize, sampleFreq;
    std::vector<int16_t> recording, segment;
    std::vector<std::vector<uint8_t>> views;
    bool operator==(const Observed&) const = default;
};

// Copies everything out, so an observation keeps the old samples and pixels after a later action
// has changed the buffers it was read from.
Observed observe()
{
    Observed o;
    for (const char* name : {"newvlab_000", "newvlab_005", "newvlab_011", "newvlab_012", "newvlab_013"})
        o.texts.push_back(label(name));
    for (const char* property : {WSNminimum, WSNmaximum, WSNvalue, WSNdragInterval})
        o.texts.push_back(slider(property));
    o.texts.push_back(text(WSCcomboBox::kClassName, "newcomb_000"));
    o.texts.push_back(text(WSCcomboBox::kClassName, "newcomb_001"));
    o.maxsize = maxsize;
    o.selsize = selsize;
    o.selFreqSize = selFreqSize;
    o.sampleFreq = sampleFreq;
    // siii is null until a recording is loaded, and seliii is null when no segment fits although
    // selsize keeps its value. The vectors then stay empty instead of being read through a null
    // pointer.
    if (siii)
        o.recording.assign(siii, siii + maxsize);
    if (seliii)
        o.segment.assign(seliii, seliii + selsize);
    for (const WSDmwindowDev* device : {mdev, mdev2, mdev3, mdev4})
        o.views.push_back(pixels(device));
    return o;
}

TEST_F(ActionsTest, LoadingARecordingFillsLabelsViewsMapsAndSlider)
{
    // 22050 samples, half a second at 44100 Hz, is the longest recording kept whole, so no message
    // is expected.
    const std::vector<int16_t> samples = tone(22050);
    const std::string out = run("open " + wavFile("tone file.wav", samples) + "\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(label("newvlab_000"), "tone file.wav");
    EXPECT_EQ(label("newvlab_005"), "44100Hz");
    EXPECT_EQ(label("newvlab_011"), "16bitsPerSamp");
    EXPECT_EQ(label("newvlab_012"), "22050");
    EXPECT_EQ(label("newvlab_013"), "0");
    EXPECT_EQ(slider(WSNminimum), "0");
    // The last start that leaves a full segment is 22050 - 1024 = 21026. The drag interval is a
    // fiftieth of that, cut to a whole number: 21026 / 50 gives 420.
    EXPECT_EQ(slider(WSNmaximum), "21026");
    EXPECT_EQ(slider(WSNvalue), "0");
    EXPECT_EQ(slider(WSNdragInterval), "420");
    EXPECT_EQ(maxsize, 22050);
    EXPECT_EQ(selsize, 1024);
    EXPECT_EQ(selFreqSize, 64);
    EXPECT_EQ(sampleFreq, 44100);
    ASSERT_NE(seliii, nullptr);
    EXPECT_TRUE(std::equal(seliii, seliii + 1024, samples.begin()));
    // The maps now carry frequency ticks (1 kHz at row 307) and content inside the frame.
    for (WSDmwindowDev* map : {mdev3, mdev4})
        EXPECT_EQ(map->pixelAt(8, 307), 0xf0f0f0u);
    // Three zero bytes a pixel make an all-black picture, which a loaded map must not be. The
    // comparisons after it show that the areas' own window devices hold the same pixels as mdev3
    // and mdev.
    EXPECT_NE(pixels(newvdra_000->getdev()), std::vector<uint8_t>(388 * 330 * 3, 0));
    EXPECT_EQ(pixels(newvdra_000->getdev()), pixels(mdev3));
    EXPECT_EQ(pixels(newvdra_001->getdev()), pixels(mdev));
}

TEST_F(ActionsTest, DialogsAndMessagesStand20PixelsFromTheWindow)
{
    // Both callbacks record where their dialog stands, in the order shown. The window is built at
    // (100, 100), so 20 pixels further is 120.
    std::vector<std::pair<std::string, std::string>> seen;
    WSGFsetDialogAnswers([&](const WSCfileSelect& d) {
        seen.emplace_back(d.getProperty(WSNx).getString(), d.getProperty(WSNy).getString());
        // Two channels make the load refuse the file, which brings up the message dialog within
        // the same press.
        return std::optional<std::string>(writeFile("stereo.wav", wav::riff("WAVE", {wav::fmtChunk(2), wav::dataChunk(tone(100))})));
    },
                         [&](const WSCmessageDialog& d) {
                             seen.emplace_back(d.getProperty(WSNx).getString(), d.getProperty(WSNy).getString());
                             EXPECT_STREQ(d.getProperty(WSNlabelString).getString(), "Sorry, this program is for single-channel only");
                         });
    newvbtn_000->execProcedure(WSEV_ACTIVATE);
    // The second entry also proves that the message callback ran; otherwise the text check inside
    // it would be passed over silently.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"120", "120"}, {"120", "120"}}));
}

TEST_F(ActionsTest, EveryRefusalIsShownWithItsText)
{
    // The files fail on the sample rate, the sample size and the RIFF form type in turn.
    const struct {
        wav::Bytes file;
        const char* message;
    } cases[] = {
        {wav::riff("WAVE", {wav::fmtChunk(1, 22050), wav::dataChunk(tone(10))}), "Sorry, this program need 44100 SamplePerSec"},
        {wav::riff("WAVE", {wav::fmtChunk(1, 44100, 8), wav::dataChunk(tone(10))}), "Sorry, this program need 16 BitsPerSample"},
        {wav::riff("AVI ", {}), "riff chunk not found"},
    };
    // These scripts have no newline at the end, so they also show that an unfinished last line is
    // carried out.
    for (const auto& c : cases)
        EXPECT_EQ(run("open " + writeFile("bad.wav", c.file)), std::string("message (120,120): ") + c.message + "\n");
    EXPECT_EQ(run("open " + (dir_ / "missing.wav").string()), "message (120,120): file not found\n");
    EXPECT_EQ(run("open " + dir_.string()), "message (120,120): file not found\n");
}

TEST_F(ActionsTest, CancellingTheDialogChangesNothing)
{
    // Checked on a fresh and on a loaded window, since a cancel could go wrong by filling the one
    // or by dropping the recording and position of the other.
    const Observed fresh = observe();
    EXPECT_EQ(run("cancel\n"), "");
    EXPECT_EQ(observe(), fresh);
    run("open " + wavFile("a.wav", tone(5000)) + "\ndrag 700\nrelease\n");
    const Observed loaded = observe();
    EXPECT_EQ(run("cancel\n"), "");
    EXPECT_EQ(observe(), loaded);
    EXPECT_EQ(m_hHeap, nullptr);
}

TEST_F(ActionsTest, ARefusedFileKeepsTheRecordingAndTheSliderStillWorks)
{
    const std::vector<int16_t> samples = tone(8000);
    run("open " + wavFile("good.wav", samples) + "\ndrag 300\nrelease\n");
    const Observed before = observe();
    const std::string stereo = writeFile("stereo.wav", wav::riff("WAVE", {wav::fmtChunk(2), wav::dataChunk(tone(3000))}));
    EXPECT_EQ(run("open " + stereo + "\n"), "message (120,120): Sorry, this program is for single-channel only\n");
    EXPECT_EQ(observe(), before);
    // Only the old recording can supply the samples compared here. No release is needed, as the
    // segment follows the drag itself.
    run("drag 1234\n");
    EXPECT_EQ(label("newvlab_013"), "1234");
    EXPECT_TRUE(std::equal(seliii, seliii + selsize, samples.begin() + 1234));
}

TEST_F(ActionsTest, ALongFileIsCutWithANoticeFirst)
{
    // The notice does not stop the load: 30000 samples are cut to 22050, and the labels are filled
    // as for a whole file.
    EXPECT_EQ(run("open " + wavFile("long.wav", tone(30000)) + "\n"), "message (120,120): Sorry, this program cut data\n");
    EXPECT_EQ(label("newvlab_012"), "22050");
    EXPECT_EQ(label("newvlab_013"), "0");
    EXPECT_EQ(maxsize, 22050);
}

TEST_F(ActionsTest, ARecordingShorterThanTheSegmentShowsOnlyTheWholeWave)
{
    // Taken from the fresh window, where the views already have pictures, to tell which of them
    // the load draws on.
    const std::vector<uint8_t> segmentView = pixels(mdev2), powerView = pixels(mdev3), phaseView = pixels(mdev4);
    const std::vector<uint8_t> wholeView = pixels(mdev);
    run("open " + wavFile("short.wav", tone(1000)) + "\n");
    EXPECT_EQ(label("newvlab_012"), "1000");
    // 1000 - 1024 = -24 leaves no valid start, and -24 / 50 is cut toward zero, so the interval is
    // 0.
    EXPECT_EQ(slider(WSNmaximum), "-24");
    EXPECT_EQ(slider(WSNdragInterval), "0");
    EXPECT_EQ(slider(WSNvalue), "0");
    EXPECT_EQ(seliii, nullptr);
    EXPECT_NE(pixels(mdev), wholeView);
    EXPECT_EQ(pixels(mdev2), segmentView);
    EXPECT_EQ(pixels(mdev3), powerView);
    EXPECT_EQ(pixels(mdev4), phaseView);
    // With no segment the slider and buttons do nothing.
    const Observed loaded = observe();
    run("drag 5\nrelease\nforw\nback\n");
    EXPECT_EQ(observe(), loaded);
}

TEST_F(ActionsTest, ExactlyOneSegmentLong)
{
    run("open " + wavFile("exact.wav", tone(1024)) + "\n");
    EXPECT_EQ(slider(WSNmaximum), "0");
    EXPECT_EQ(slider(WSNdragInterval), "0");
    ASSERT_NE(seliii, nullptr);
    run("snapshot " + (dir_ / "snap").string() + "\n");
    std::ifstream csv(dir_ / "snap" / "power.csv");
    std::string line;
    int lines = 0;
    while (std::getline(csv, line)) {
        ++lines;
        // A line has one value more than it has commas: 960, the segment length less the frame
        // length, 1024 - 64. The 32 lines are half the frame length.
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 959);
    }
    EXPECT_EQ(lines, 32);
}

TEST_F(ActionsTest, AnEmptyDataChunkShowsOnlyTheScale)
{
    const std::vector<uint8_t> scale = pixels(mdev);
    run("open " + wavFile("empty.wav", {}) + "\n");
    EXPECT_EQ(label("newvlab_012"), "0");
    EXPECT_EQ(pixels(mdev), scale);
    EXPECT_EQ(slider(WSNmaximum), "-1024");
}

TEST_F(ActionsTest, SelectorsSetSizesAndResetTheSlider)
{
    const std::vector<int16_t> samples = tone(22050);
    // The drag to 5000 comes first because a slider already at 0 could not show that the segment
    // choice resets it. The new maximum is 22050 - 4096 = 17954, and 17954 / 50 gives 359.
    run("open " + wavFile("a.wav", samples) + "\ndrag 5000\nrelease\nsegment 4096\n");
    EXPECT_EQ(selsize, 4096);
    EXPECT_EQ(slider(WSNmaximum), "17954");
    EXPECT_EQ(slider(WSNvalue), "0");
    EXPECT_EQ(slider(WSNdragInterval), "359");
    EXPECT_EQ(label("newvlab_013"), "0");
    EXPECT_TRUE(std::equal(seliii, seliii + 4096, samples.begin()));

    run("frame 32\n");
    EXPECT_EQ(selsize, 1024); // a new frame length sets the segment back to 1024 ...
    EXPECT_EQ(text(WSCcomboBox::kClassName, "newcomb_000"), "1024"); // ... and the selector shows it
    run("segment 4096\n");
    EXPECT_EQ(selsize, 4096);
    EXPECT_EQ(selFreqSize, 32);
    EXPECT_EQ(slider(WSNdragInterval), "359");

    run("frame 128\n");
    EXPECT_EQ(selsize, 1024);
    EXPECT_EQ(selFreqSize, 128);
    EXPECT_EQ(slider(WSNmaximum), "21026");
    EXPECT_TRUE(std::equal(seliii, seliii + 1024, samples.begin()));
}

TEST_F(ActionsTest, ASegmentLongerThanTheRecordingAndBack)
{
    run("open " + wavFile("a.wav", tone(3000)) + "\n");
    const std::vector<uint8_t> segmentView = pixels(mdev2), powerView = pixels(mdev3);
    // No release follows the drag, so the maps still show position 0 and powerView stays the
    // picture to expect. 3000 - 4096 = -1096 leaves no room for a segment, and -1096 / 50 is cut
    // toward zero to -21.
    run("drag 100\nsegment 4096\n");
    EXPECT_EQ(seliii, nullptr);
    EXPECT_EQ(slider(WSNmaximum), "-1096");
    EXPECT_EQ(slider(WSNdragInterval), "-21");
    // The value-change procedure returns at once: the label keeps its old text.
    EXPECT_EQ(label("newvlab_013"), "100");
    EXPECT_EQ(pixels(mdev3), powerView);
    // No position to choose: the slider on screen refuses moves until the range is valid again.
    EXPECT_FALSE(newvsli_000->qwidget()->isEnabled());
    run("segment 512\n");
    ASSERT_NE(seliii, nullptr);
    EXPECT_TRUE(newvsli_000->qwidget()->isEnabled());
    EXPECT_EQ(slider(WSNmaximum), "2488");
    EXPECT_EQ(label("newvlab_013"), "0");
    EXPECT_NE(pixels(mdev2), segmentView);
}

TEST_F(ActionsTest, DragMovesTheSegmentAndReleaseRedoesTheMaps)
{
    const std::vector<int16_t> samples = tone(22050);
    run("open " + wavFile("a.wav", samples) + "\n");
    const std::vector<uint8_t> powerAt0 = pixels(mdev3);
    run("drag 1536\n");
    EXPECT_EQ(label("newvlab_013"), "1536");
    EXPECT_TRUE(std::equal(seliii, seliii + 1024, samples.begin() + 1536));
    EXPECT_EQ(pixels(mdev3), powerAt0); // the maps wait for the release
    run("release\n");
    EXPECT_NE(pixels(mdev3), powerAt0);
    EXPECT_EQ(label("newvlab_013"), "1536");
    // A drag beyond the ends stays within the range.
    run("drag 99999\n");
    EXPECT_EQ(slider(WSNvalue), "21026");
    // The range ends at 22050 - 1024 = 21026, so the last segment is the recording's final 1024
    // samples.
    EXPECT_TRUE(std::equal(seliii, seliii + 1024, samples.end() - 1024));
    run("drag -5\n");
    EXPECT_EQ(slider(WSNvalue), "0");
}

TEST_F(ActionsTest, BackAtZeroAndForwAtTheEndStayAndRedoTheWork)
{
    const std::vector<int16_t> samples = tone(2000);
    run("open " + wavFile("a.wav", samples) + "\n");
    const Observed atStart = observe();
    // Equal observations alone would also fit an action that did nothing. The odd pixel, set after
    // the observation was taken, vanishes only if both maps are drawn again.
    for (WSDmwindowDev* map : {mdev3, mdev4})
        map->setPixel(0, 0, 7, 7, 7);
    run("back\n");
    EXPECT_EQ(slider(WSNvalue), "0");
    EXPECT_EQ(label("newvlab_013"), "0");
    EXPECT_EQ(observe(), atStart); // the maps were drawn again, scribble and all gone

    // 976 is 2000 - 1024, the last valid start, so forw has no room to step.
    run("drag 976\nrelease\n");
    const Observed atEnd = observe();
    EXPECT_TRUE(std::equal(seliii, seliii + 1024, samples.end() - 1024));
    for (WSDmwindowDev* map : {mdev3, mdev4})
        map->setPixel(0, 0, 7, 7, 7);
    run("forw\n");
    EXPECT_EQ(slider(WSNvalue), "976");
    EXPECT_EQ(label("newvlab_013"), "976");
    EXPECT_EQ(observe(), atEnd);
}

TEST_F(ActionsTest, ForwThenBackReturnsToTheSameSegment)
{
    run("open " + wavFile("a.wav", tone(6000)) + "\ndrag 10\nrelease\n");
    const Observed at10 = observe();
    // One press steps one sample, from 10 to 11. The observation must differ in between, or the
    // equality after the way back would prove nothing.
    run("forw\n");
    EXPECT_EQ(label("newvlab_013"), "11");
    EXPECT_EQ(slider(WSNvalue), "11");
    EXPECT_NE(observe(), at10);
    run("back\n");
    EXPECT_EQ(observe(), at10);
}

TEST_F(ActionsTest, AfterAFrameChoiceTheSegmentSelectorShowsTheLengthInEffect)
{
    run("open " + wavFile("a.wav", tone(22050)) + "\n");
    // The box on the screen is read besides the property, because a label changed in the property
    // alone would leave the user looking at the wrong length.
    auto* segmentSelector = static_cast<QComboBox*>(newcomb_000->qwidget());
    for (const char* segment : {"512", "1024", "2048", "4096"}) {
        for (const char* frame : {"32", "64", "128"}) {
            // The segment is chosen first, so that the frame choice after it has a length to set
            // back to 1024, in all twelve pairs.
            run(std::string("segment ") + segment + "\nframe " + frame + "\n");
            EXPECT_EQ(selsize, 1024) << segment << "/" << frame;
            EXPECT_EQ(text(WSCcomboBox::kClassName, "newcomb_000"), "1024") << segment << "/" << frame;
            EXPECT_EQ(segmentSelector->currentText().toStdString(), "1024") << segment << "/" << frame;
            EXPECT_EQ(text(WSCcomboBox::kClassName, "newcomb_001"), frame);
        }
    }
}

TEST_F(ActionsTest, NothingBeforeALoadChangesAnything)
{
    const Observed fresh = observe();
    run("drag 50\nrelease\nback\nforw\nsegment 2048\nframe 128\n");
    Observed after = observe();
    // Only the controls themselves moved.
    EXPECT_EQ(slider(WSNvalue), "50");
    EXPECT_EQ(text(WSCcomboBox::kClassName, "newcomb_000"), "2048");
    // The texts are set aside because the slider and selectors do take the user's choices. Sizes,
    // samples and pixels remain to compare: the selector reads 2048 while selsize is still what it
    // was.
    after.texts = fresh.texts;
    EXPECT_EQ(after, fresh);
    EXPECT_EQ(label("newvlab_013"), "position");
    EXPECT_EQ(siii, nullptr);
}

TEST_F(ActionsTest, SnapshotWritesPicturesStateAndMaps)
{
    // The segment is chosen again after the frame, which sets it back to 1024. The state file then
    // has a maximum of 22050 - 512 = 21538 and an interval of 21538 / 50, cut to 430.
    run("open " + wavFile("a.wav", tone(22050)) + "\nsegment 512\nframe 32\nsegment 512\ndrag 7\nrelease\nsnapshot " +
        (dir_ / "out").string() + "\n");
    std::ifstream state(dir_ / "out" / "state.txt");
    const std::string text((std::istreambuf_iterator<char>(state)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "newvlab_000=a.wav\nnewvlab_005=44100Hz\nnewvlab_011=16bitsPerSamp\nnewvlab_012=22050\n"
                    "newvlab_013=7\nnewcomb_000=512\nnewcomb_001=32\nnewvsli_000.minimum=0\n"
                    "newvsli_000.maximum=21538\nnewvsli_000.value=7\nnewvsli_000.dragInterval=430\n"
                    "maxsize=22050\nselsize=512\nselFreqSize=32\nsampleFreq=44100\nseliii=present\n");
    const struct {
        const char* file;
        const WSDmwindowDev* device;
    } pictures[] = {{"whole.png", mdev}, {"segment.png", mdev2}, {"power.png", mdev3}, {"phase.png", mdev4}};
    for (const auto& p : pictures) {
        QImage image(QString::fromStdString((dir_ / "out" / p.file).string()));
        ASSERT_FALSE(image.isNull()) << p.file;
        image = image.convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(image.width(), p.device->width());
        // Compared row by row because QImage pads its rows to four bytes and the device does not:
        // 650 pixels take 1950 bytes but lie 1952 apart in the image.
        for (int y = 0; y < image.height(); ++y)
            ASSERT_TRUE(std::equal(image.constScanLine(y), image.constScanLine(y) + image.width() * 3,
                                   p.device->pixels() + std::size_t(y) * p.device->width() * 3))
                << p.file << " row " << y;
    }
    const QImage window = QImage(QString::fromStdString((dir_ / "out" / "window.png").string())).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(window, newwin000->qwidget()->grab().toImage().convertToFormat(QImage::Format_RGB32));
    // The maps' values, exactly: 16 lines of 480 values, as "%.17g".
    std::ifstream csv(dir_ / "out" / "phase.csv");
    std::string line;
    for (long bin = 0; std::getline(csv, line); ++bin) {
        std::stringstream values(line);
        std::string value;
        for (long frame = 0; std::getline(values, value, ','); ++frame)
            ASSERT_EQ(std::stod(value), resultPhs[bin * 480 + frame]) << bin << "," << frame;
    }
}

TEST_F(ActionsTest, SnapshotBeforeALoadHasNoMaps)
{
    // The power view has a picture from the start, so power.png is written even though there are
    // no map values yet for a CSV file.
    run("snapshot " + (dir_ / "fresh").string() + "\n");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "fresh" / "state.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "fresh" / "power.csv"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "fresh" / "power.png"));
}

TEST_F(ActionsTest, ScriptErrorsNameTheLine)
{
    const struct {
        const char* script;
        int status;
        const char* error;
    } cases[] = {
        {"# comment\n\nbogus\n", 2, "qelm: test:3: unknown action 'bogus'\n"},
        {"open\n", 2, "qelm: test:1: 'open' needs an argument\n"},
        {"segment 300\n", 2, "qelm: test:1: '300' is not one of the selector's items\n"},
        {"frame 1024\n", 2, "qelm: test:1: '1024' is not one of the selector's items\n"},
        {"drag x\n", 2, "qelm: test:1: 'x' is not a slider position\n"},
        {"back now\n", 2, "qelm: test:1: 'back' takes no argument\n"},
        {"snapshot /dev/null/x\n", 1, "qelm: test:1: cannot create folder /dev/null/x: Not a directory\n"},
        // Line endings of every kind, and a byte-order mark before the first line.
        {"# comment\r\rbogus\r", 2, "qelm: test:3: unknown action 'bogus'\n"},
        {"# comment\r\n\r\nbogus\r\n", 2, "qelm: test:3: unknown action 'bogus'\n"},
        {"\xEF\xBB\xBF# comment\nbogus\n", 2, "qelm: test:2: unknown action 'bogus'\n"},
        {"\xEF\xBB\xBF" "bogus", 2, "qelm: test:1: unknown action 'bogus'\n"},
        // Control bytes of the script are shown escaped.
        {"bo\x1b[2Jgus\n", 2, "qelm: test:1: unknown action 'bo\\x1b[2Jgus'\n"},
        {"snapshot /dev/null/\x01x\n", 1, "qelm: test:1: cannot create folder /dev/null/\\x01x: Not a directory\n"},
        {"drag 12\x7f\n", 2, "qelm: test:1: '12\\x7f' is not a slider position\n"},
        {"drag --1\n", 2, "qelm: test:1: '--1' is not a slider position\n"},
        {"drag -\n", 2, "qelm: test:1: '-' is not a slider position\n"},
    };
    for (const auto& c : cases) {
        const BatchResult result = batch(c.script);
        EXPECT_EQ(result.status, c.status) << c.script;
        EXPECT_EQ(result.err, c.error) << c.script;
    }
}

} // namespace

TEST_F(ActionsTest, ALineWithANulByteOrTooLongIsAnErrorAtThatLine)
{
    const std::string wav = wavFile("a.wav", std::vector<int16_t>(3000, 5));
    // The length 7 is given because a string built from the literal alone would end at the NUL.
    // With its leading "# ", the run of 65534 makes a line of 65536 bytes, just allowed, and 65535
    // makes one too many; the line ending is not counted. The megabyte of NULs is reported for its
    // length, not for its NULs.
    const struct {
        std::string script;
        const char* error;
    } cases[] = {
        {"# one\nopen " + wav + std::string("\0b.wav\n", 7), "qelm: test:2: the line holds a NUL byte\n"},
        {"snapshot " + (dir_ / "d").string() + std::string("\0/../x\n", 7), "qelm: test:1: the line holds a NUL byte\n"},
        {"\n\n# " + std::string(65534, 'x') + "\nbogus\n", "qelm: test:4: unknown action 'bogus'\n"},
        {"\n\n# " + std::string(65535, 'x') + "\nbogus\n", "qelm: test:3: the line is longer than 65536 bytes\n"},
        {std::string(1 << 20, '\0'), "qelm: test:1: the line is longer than 65536 bytes\n"},
    };
    for (const auto& c : cases) {
        const BatchResult result = batch(c.script);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(result.out, "");
    }
    // Nothing of the refused lines was carried out.
    EXPECT_EQ(label("newvlab_000"), "name");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "d"));
}

TEST_F(ActionsTest, AnyIntegerIsAPositionKeptWithinTheRange)
{
    run("open " + wavFile("a.wav", std::vector<int16_t>(3000, 5)) + "\n");
    // The last start is 3000 - 1024 = 1976. The first two positions are the largest 64-bit integer
    // and one beyond it, the third is one below the smallest: numbers that do not fit are held at
    // an end of the range, not refused. A plus sign and leading zeros are accepted.
    const struct {
        const char* position;
        const char* label;
    } cases[] = {
        {"9223372036854775807", "1976"},
        {"9223372036854775808", "1976"},
        {"-9223372036854775809", "0"},
        {"+123456789012345678901234567890", "1976"},
        {"-000000000000000000000000000000000000000007", "0"},
        {"+17", "17"},
    };
    for (const auto& c : cases) {
        run(std::string("drag ") + c.position + "\n");
        EXPECT_EQ(label("newvlab_013"), c.label) << c.position;
    }
}
