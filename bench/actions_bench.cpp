// Each user action on the real window (offscreen), from the event to the pictures in the views'
// devices, at every segment size and frame length; then whole-process figures of the qelm program
// itself beside minimal Qt programs doing the same: start-up to a painted window, opening a sample
// and writing a snapshot, and a script of many of those.
#include "window/app_setup.h"
#include "desktop/desktop.h"
#include "desktop/importing.h"
#include "desktop/overview.h"
#include "draw/overview_draw.h"
#include "commands/import.h"
#include "commands/listen.h"
#include "commands/live.h"
#include "commands/record.h"
#include "session/session.h"
#include "window/fresh_window.h"
#include "window/newwin000.h"
#include "audio/sound_input.h"
#include "audio/sound_output.h"
#include "audio/sound_service.h"
#include "draw/cmnDraw.h"
#include "state/analysis_state.h"
#include "state/wave_writer.h"
#include "toolkit/ws.h"

#include "summary_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QShortcutEvent>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <time.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kSample = QELM_SOURCE_DIR "/samples/speech.wav";

void openSample()
{
    WSGFsetDialogAnswers([](const WSCfileSelect&) { return std::optional<std::string>(kSample); },
                         [](const WSCmessageDialog&) {});
    newvbtn_000->execProcedure(WSEV_ACTIVATE);
}

// The sample loaded at the benchmark's segment size and frame length, at position 0.
void prepareAt(benchmark::State& state, long segment, long frame)
{
    newcomb_001->userChoose(std::to_string(frame));
    newcomb_000->userChoose(std::to_string(segment));
    openSample();
    if (selsize != segment || selFreqSize != frame)
        state.SkipWithError("the sample did not load at the wanted sizes");
}

void prepare(benchmark::State& state) { prepareAt(state, state.range(0), state.range(1)); }

void BM_Load(benchmark::State& state)
{
    prepare(state);
    for (auto _ : state)
        openSample();
}

void BM_ChooseSegment(benchmark::State& state)
{
    prepare(state);
    const std::string segment = std::to_string(state.range(0));
    for (auto _ : state)
        newcomb_000->userChoose(segment);
}

// A new frame length sets the segment back to 1024, so this action has three settings only.
void BM_ChooseFrame(benchmark::State& state)
{
    prepareAt(state, 1024, state.range(0));
    const std::string frame = std::to_string(state.range(0));
    for (auto _ : state)
        newcomb_001->userChoose(frame);
}

void BM_DragStep(benchmark::State& state)
{
    prepare(state);
    long position = 9000;
    for (auto _ : state)
        newvsli_000->userMoveTo(position ^= 1, false);
}

void BM_Release(benchmark::State& state)
{
    prepare(state);
    newvsli_000->userMoveTo(9000, false);
    for (auto _ : state)
        newvsli_000->execProcedure(WSEV_ACTIVATE);
}

void BM_Back(benchmark::State& state)
{
    prepare(state);
    newvsli_000->userMoveTo(17000, true);
    for (auto _ : state)
        newvbtn_001->execProcedure(WSEV_ACTIVATE);
}

void BM_Forw(benchmark::State& state)
{
    prepare(state);
    newvsli_000->userMoveTo(1000, true);
    for (auto _ : state)
        newvbtn_002->execProcedure(WSEV_ACTIVATE);
}

#define ACTION(name) \
    BENCHMARK(name)->ArgNames({"segment", "frame"})->ArgsProduct({{512, 1024, 2048, 4096}, {32, 64, 128}})->Unit(benchmark::kMillisecond)
ACTION(BM_Load);
ACTION(BM_ChooseSegment);
BENCHMARK(BM_ChooseFrame)->ArgName("frame")->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);
ACTION(BM_DragStep);
ACTION(BM_Release);
ACTION(BM_Back);
ACTION(BM_Forw);

// Drawing one map (the power map at segment 4096), with each drawing kernel of this processor.
void BM_DrawMap(benchmark::State& state)
{
    prepareAt(state, state.range(0), state.range(1));
    const auto kinds = availableMapKernels();
    if (std::size_t(state.range(2)) >= kinds.size()) {
        state.SkipWithError("no such kernel here");
        return;
    }
    useMapKernel(kinds[std::size_t(state.range(2))]);
    const long frames = selsize - selFreqSize, bins = selFreqSize / 2;
    for (auto _ : state)
        drawTimeFreq(newvdra_000, mdev3, resultPow, frames, bins);
    useMapKernel(kinds.front());
    state.SetLabel(kinds[std::size_t(state.range(2))] == MapKernel::Scalar ? "scalar" : "vector");
}
BENCHMARK(BM_DrawMap)
    ->ArgNames({"segment", "frame", "kernel"})
    ->ArgsProduct({{512, 1024, 2048, 4096}, {32, 64, 128}, {0}})
    ->ArgsProduct({{4096}, {32, 128}, {1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

// Space pressed, to the sink taking the first samples (through the sound server of PULSE_SERVER;
// make bench starts a private one).
void BM_SpaceToFirstSamples(benchmark::State& state)
{
    prepare(state);
    QWidget* window = newwin000->qwidget();
    QApplication::setActiveWindow(window);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(window, Qt::Key_Space);
        if (!isPlaying()) {
            state.SkipWithError("no audio output");
            break;
        }
        while (sound::startLatencyMicros() < 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        stopPlaying();
    }
}
BENCHMARK(BM_SpaceToFirstSamples)->ArgNames({"segment", "frame"})->Args({4096, 128})->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// One update of the play cursor as the screen sees it: the mark moved and the view repainted.
void BM_CursorUpdate(benchmark::State& state)
{
    prepare(state);
    long column = 19;
    for (auto _ : state) {
        newvdra_002->setScreenMarks({-1, -1, column, {}, {}});
        newvdra_002->qwidget()->repaint();
        column = column == 630 ? 19 : column + 1;
    }
    newvdra_002->setScreenMarks({});
}
BENCHMARK(BM_CursorUpdate)->ArgNames({"segment", "frame"})->Args({4096, 128})->Unit(benchmark::kMicrosecond);

// Per setting: the slowest action (drawing included) and the drawing of one map.
void reportSettings(const SummaryReporter& reporter)
{
    const char* actions[] = {"BM_Load", "BM_ChooseSegment", "BM_DragStep", "BM_Release", "BM_Back", "BM_Forw"};
    std::printf("\n%-8s %-6s %-18s %12s %14s\n", "segment", "frame", "slowest action", "action ms", "one map ms");
    for (const long segment : {512L, 1024L, 2048L, 4096L}) {
        for (const long frame : {32L, 64L, 128L}) {
            const std::string args = "/segment:" + std::to_string(segment) + "/frame:" + std::to_string(frame);
            std::string slowest = "-";
            double worst = 0;
            for (const char* action : actions) {
                const double ms = reporter.milliseconds(action + args);
                if (ms > worst)
                    worst = ms, slowest = action + 3;
            }
            if (segment == 1024) {
                const double ms = reporter.milliseconds("BM_ChooseFrame/frame:" + std::to_string(frame));
                if (ms > worst)
                    worst = ms, slowest = "ChooseFrame";
            }
            std::printf("%-8ld %-6ld %-18s %12.3f %14.3f\n", segment, frame, slowest.c_str(), worst,
                        reporter.milliseconds("BM_DrawMap" + args + "/kernel:0"));
        }
    }
}

// Starts a program with its output discarded. posix_spawn shares this large process's memory
// until the exec instead of copying its page tables, as fork would, so the time is the program's own.
pid_t spawnQuietly(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, args[0], &quiet, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    return spawned == 0 ? child : -1;
}

bool finishedWell(pid_t child, const std::string& program)
{
    int status = 0;
    const bool well = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!well)
        std::fprintf(stderr, "bench: %s failed\n", program.c_str());
    return well;
}

// Wall time of one run, in milliseconds.
double runProgram(const std::vector<std::string>& argv)
{
    const auto start = std::chrono::steady_clock::now();
    finishedWell(spawnQuietly(argv), argv[0]);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Peak resident memory in megabytes. A child's own figure would include this process's size (the
// kernel keeps the largest of the images a process ever had), so GNU time, small itself, starts it.
double peakMegabytes(const std::vector<std::string>& argv)
{
    const std::string report = std::filesystem::temp_directory_path() / ("qelm-bench-rss-" + std::to_string(getpid()));
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", report};
    timed.insert(timed.end(), argv.begin(), argv.end());
    long kilobytes = 0;
    if (finishedWell(spawnQuietly(timed), argv[0]))
        std::ifstream(report) >> kilobytes;
    std::filesystem::remove(report);
    return kilobytes / 1024.0;
}

struct ProcessFigures {
    double medianMilliseconds;
    double peakMegabytes;
};

// Runs each program in turn, rounds times over, so that all see the same moments of the machine.
std::vector<ProcessFigures> compareProcesses(const std::vector<std::vector<std::string>>& programs, int rounds)
{
    std::vector<std::vector<double>> runs(programs.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t p = 0; p < programs.size(); ++p)
            runs[p].push_back(runProgram(programs[p]));
    std::vector<ProcessFigures> figures;
    for (std::size_t p = 0; p < programs.size(); ++p) {
        std::sort(runs[p].begin(), runs[p].end());
        figures.push_back({runs[p][runs[p].size() / 2], peakMegabytes(programs[p])});
    }
    return figures;
}

std::string writeScript(const std::string& name, const std::string& text)
{
    const std::string path = std::filesystem::temp_directory_path() / ("qelm-bench-" + std::to_string(getpid()) + "-" + name);
    std::ofstream(path) << text;
    return path;
}

// The qelm program beside the minimal Qt program, which builds a window of qelm's kind, grabs it
// to a PNG file and exits.
void reportProcesses()
{
    const std::string folder = std::filesystem::temp_directory_path() / ("qelm-bench-snapshot-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string snapshot = writeScript("snapshot", "snapshot " + folder + "\n");
    const std::string openSnapshot = writeScript("open-snapshot", "open " + kSample + "\nsnapshot " + folder + "\n");
    std::string many;
    const char* samples[] = {"speech.wav", "chirp.wav", "two-tones.wav", "click-train.wav"};
    for (int i = 0; i < 100; ++i)
        many += "open " QELM_SOURCE_DIR "/samples/" + std::string(samples[i % 4]) + "\nsnapshot " + folder + "/" + std::to_string(i % 10) + "\n";
    const std::string hundred = writeScript("hundred", many);

    // QELM_BENCH_OTHER names another build of qelm (an earlier version, say) to measure alongside.
    std::vector<std::pair<std::string, std::string>> qelms = {{"qelm", QELM_PROGRAM}};
    if (const char* other = std::getenv("QELM_BENCH_OTHER"); other && *other)
        qelms.emplace_back("other", other);
    std::vector<std::vector<std::string>> programs = {{QELM_MINIMAL_QT, folder}};
    for (const auto& [name, path] : qelms) {
        programs.push_back({path, "--batch", snapshot});
        programs.push_back({path, "--batch", openSnapshot});
    }
    const std::vector<ProcessFigures> figures = compareProcesses(programs, 21);
    const ProcessFigures minimal = figures[0];
    std::printf("\nWhole processes (offscreen), medians of 21 interleaved runs:\n");
    std::printf("%-58s %8.1f ms %7.1f MB\n", "minimal Qt program: window grabbed to a PNG", minimal.medianMilliseconds, minimal.peakMegabytes);
    const auto beside = [&](const std::string& what, const ProcessFigures& f) {
        std::printf("%-58s %8.1f ms %7.1f MB %8.2f x minimal\n", what.c_str(), f.medianMilliseconds, f.peakMegabytes,
                    f.medianMilliseconds / minimal.medianMilliseconds);
    };
    for (std::size_t q = 0; q < qelms.size(); ++q) {
        beside(qelms[q].first + ": start-up to a painted window (batch: snapshot)", figures[1 + 2 * q]);
        beside(qelms[q].first + ": open a sample and write a snapshot (batch)", figures[2 + 2 * q]);
    }
    for (const auto& [name, path] : qelms) {
        const ProcessFigures many = compareProcesses({{path, "--batch", hundred}}, 3)[0];
        std::printf("%-58s %8.1f ms %7.1f MB %8.2f ms per file\n", (name + ": 100 open + snapshot pairs (batch)").c_str(),
                    many.medianMilliseconds, many.peakMegabytes, many.medianMilliseconds / 100);
    }
    for (const std::string& script : {snapshot, openSnapshot, hundred})
        std::filesystem::remove(script);
    std::filesystem::remove_all(folder);
}

// Median wall time of rounds runs of action, in milliseconds.
double medianMilliseconds(const std::function<void()>& action, int rounds)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        action();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return times[std::size_t(rounds / 2)];
}

// Importing half a second of a ten-minute 48 kHz stereo FLAC file (made once with sox, kept in
// the build tree) at 4096/128: at its start, at 2:30 and at 9:59; a page step; and sox cutting and
// converting the same excerpt, `sox in.flac -c 1 -r 44100 -b 16 out.wav trim START 0.5`.
// The overview of the ten-minute file: the first columns on the screen, all of them, and again from
// the cache folder; against sox decoding the whole file.
void reportOverview(const std::string& flac)
{
    const std::string other = std::filesystem::temp_directory_path() / ("qelm-bench-other-" + std::to_string(getpid()) + ".wav");
    std::ofstream(other, std::ios::binary) << waveFileBytes(std::vector<int16_t>(22050, 0).data(), 22050);
    std::filesystem::remove_all(std::getenv("XDG_CACHE_HOME"));
    std::vector<double> first, all, cached;
    for (int run = 0; run < 5; ++run) {
        std::filesystem::remove_all(std::getenv("XDG_CACHE_HOME"));
        session::openOrImport(other);
        const auto start = std::chrono::steady_clock::now();
        session::importFile(flac, 0);
        while (std::count(overview::columns().made.begin(), overview::columns().made.end(), 1) == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        first.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        overview::waitUntilComputed(60000);
        all.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        session::openOrImport(other);
        const auto again = std::chrono::steady_clock::now();
        session::importFile(flac, 0);
        cached.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - again).count());
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double sox = medianMilliseconds([&] { runProgram({"/usr/bin/sox", flac, "-n"}); }, 3);
    std::printf("\nThe overview of the 10-minute FLAC file (%d columns, one piece a core), medians of 5 runs\n"
                "(wanted: the first columns within 100 ms, the whole faster than decoding the file):\n"
                "%-44s %8.1f ms\n%-44s %8.1f ms\n%-44s %8.1f ms\n%-44s %8.1f ms\n",
                overview::columnCount(), "import to the first columns on the screen", median(first), "import to the whole overview", median(all),
                "import with the overview from the cache", median(cached), "sox decoding the whole file (sox FILE -n)", sox);
    std::filesystem::remove(other);
}

// A start with an hour-long file whose overview is in the cache, to the window holding its half
// second with the complete overview, against a start with a ten-second WAV file to its painted
// window. In the process: a fresh window and the desktop around it, then the file opened as the
// command line opens it; the Qt start-up both share is left out. Medians of 9 runs.
void reportStart()
{
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "overview";
    const std::string hour = folder / "hour.flac"; // the overview benchmark's own, made once
    if (!std::filesystem::exists(hour)) {
        std::printf("\nMaking an hour of FLAC with sox for the start figures...\n");
        std::filesystem::create_directories(folder);
        if (!finishedWell(spawnQuietly({"/usr/bin/sox", "-n", "-r", "48000", "-c", "2", "-b", "16", hour, "synth", "3600", "pinknoise", "vol", "0.3"}),
                          "sox"))
            return;
    }
    const std::string wave = std::filesystem::temp_directory_path() / ("qelm-bench-ten-seconds-" + std::to_string(getpid()) + ".wav");
    std::vector<int16_t> tone(441000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(8000 * std::sin(0.05 * double(i)));
    std::ofstream(wave, std::ios::binary) << waveFileBytes(tone.data(), long(tone.size()));
    // "select WAVE" says it took only the first half second of the ten: answered at once.
    WSGFsetDialogAnswers(nullptr, [](const WSCmessageDialog&) {});
    const auto start = [](const std::string& path, Source held) {
        const auto began = std::chrono::steady_clock::now();
        buildFreshWindow();
        installDesktopIntegration();
        newwin000->qwidget()->show();
        openOrImportFromWindow(path);
        const auto complete = [] {
            return std::count(overview::columns().made.begin(), overview::columns().made.end(), 1) == overview::columnCount();
        };
        while (importing() || session::held().source != held || overview::computing() || (held == Source::ImportedFile && !complete()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        newwin000->qwidget()->grab(); // painted
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    };
    start(hour, Source::ImportedFile); // its overview, into the cache folder
    std::vector<double> hours, waves;
    bool cached = true;
    for (int run = 0; run < 9; ++run) {
        hours.push_back(start(hour, Source::ImportedFile));
        cached = cached && overview::fromCache();
        waves.push_back(start(wave, Source::WaveFile));
    }
    std::sort(hours.begin(), hours.end());
    std::sort(waves.begin(), waves.end());
    std::printf("\nA start to the painted window (in the process: a fresh window, the file opened as the command line does),\n"
                "medians of 9 runs (wanted: the hour within 1.2 x of the ten seconds):\n"
                "%-58s %8.1f ms\n%-58s %8.1f ms %8.2f x%s\n",
                "a ten-second WAV file", waves[4], "an hour of FLAC, its overview from the cache, complete", hours[4], hours[4] / waves[4],
                cached ? "" : " (not all from the cache)");
    std::filesystem::remove(wave);
}

// A key pressed while the window has heavy work in the background: a key (Right: one sample on)
// is posted every 20 ms from another thread, as a keyboard would, and timed from its posting to
// the window's next paint after the window took it. Meanwhile a cut hour of MP3 (made once with
// ffmpeg and cut at 70 %) is opened, its overview zoomed by ten wheel turns and its axis dragged.
void reportKeys()
{
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "overview";
    const std::string whole = folder / "hour.mp3", cut = folder / "cut-hour.mp3";
    if (!std::filesystem::exists(cut)) {
        std::printf("\nMaking an hour of MP3 with ffmpeg for the key figures...\n");
        std::filesystem::create_directories(folder);
        if (!finishedWell(spawnQuietly({"/usr/bin/ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                        "anoisesrc=d=3600:c=pink:r=44100:a=0.3", "-ac", "2", "-b:a", "128k", whole}),
                          "ffmpeg"))
            return;
        std::filesystem::copy_file(whole, cut, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(cut, std::filesystem::file_size(whole) * 7 / 10);
    }
    buildFreshWindow();
    installDesktopIntegration();
    QWidget* window = newwin000->qwidget();
    window->show();
    QApplication::setActiveWindow(window);

    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> posted; // keys posted, not yet taken
    std::vector<double> delays;
    std::optional<std::chrono::steady_clock::time_point> taken; // a key taken, its paint awaited
    struct Watch : QObject {
        std::function<bool(QObject*, QEvent*)> seen;
        bool eventFilter(QObject* object, QEvent* event) override { return seen(object, event); }
    } watch;
    watch.seen = [&](QObject*, QEvent* event) {
        // The key reaches the window's command as a shortcut.
        if (event->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(event)->key() == QKeySequence(Qt::Key_Right)) {
            const std::lock_guard lock(mutex);
            if (!posted.empty()) {
                taken = posted.front();
                posted.erase(posted.begin());
            }
        } else if (event->type() == QEvent::Paint && taken) {
            delays.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *taken).count());
            taken.reset();
        }
        return false;
    };
    qApp->installEventFilter(&watch);
    std::atomic<bool> pressing{true};
    std::thread keyboard([&] {
        while (pressing) {
            {
                const std::lock_guard lock(mutex);
                posted.push_back(std::chrono::steady_clock::now());
            }
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto runFor = [](std::chrono::milliseconds time) {
        const auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    };
    const auto worst = [&delays](std::size_t from) { return delays.size() > from ? *std::max_element(delays.begin() + long(from), delays.end()) : 0.0; };

    openOrImportFromWindow(cut);
    while (importing() || session::held().source != Source::ImportedFile)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    runFor(std::chrono::milliseconds(500));
    const double opening = worst(0);
    std::size_t mark = delays.size();
    QWidget* strip = overview::strip();
    const QPoint middle(strip->width() / 2, strip->height() / 3);
    for (int turn = 0; turn < 10; ++turn) {
        QWheelEvent wheel(middle, strip->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip, &wheel);
        runFor(std::chrono::milliseconds(100));
    }
    const double wheeling = worst(mark);
    mark = delays.size();
    const int axisY = strip->height() - 4;
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(strip->width() / 2, axisY));
    for (int step = 1; step <= 20; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(strip->width() / 2 - step * 20, axisY), strip->mapToGlobal(QPointF(strip->width() / 2 - step * 20, axisY)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(strip, &move);
        runFor(std::chrono::milliseconds(50));
    }
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(strip->width() / 2 - 400, axisY));
    runFor(std::chrono::milliseconds(500));
    const double dragging = worst(mark);
    pressing = false;
    keyboard.join();
    qApp->removeEventFilter(&watch);
    std::vector<double> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    std::printf("\nA key (Right) every 20 ms to the window's next paint, while a cut hour of MP3 is worked on\n"
                "(wanted: at most 50 ms); %zu keys, median %.1f ms; the slowest:\n"
                "%-44s %8.1f ms\n%-44s %8.1f ms\n%-44s %8.1f ms\n",
                sorted.size(), sorted.empty() ? 0.0 : sorted[sorted.size() / 2], "opening it", opening,
                "ten wheel turns over its overview", wheeling, "dragging the overview's axis", dragging);
}

void reportImport()
{
    // Kept beside the benchmark, in the build tree, for the next run.
    const std::string flac = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "qelm-bench-ten-minutes.flac";
    if (!std::filesystem::exists(flac)) {
        std::printf("\nMaking a ten-minute FLAC file with sox for the import figures...\n");
        if (!finishedWell(spawnQuietly({"/usr/bin/sox", "-R", "-n", "-r", "48000", "-c", "2", "-b", "16", flac, "synth", "600",
                                        "sine", "997", "sine", "100+15000", "gain", "-3"}),
                          "sox"))
            return;
    }
    newcomb_001->userChoose("128");
    newcomb_000->userChoose("4096");
    WSGFsetDialogAnswers(nullptr, [](const WSCmessageDialog& d) { std::fprintf(stderr, "bench: %s\n", d.getProperty(WSNlabelString).getString()); });
    const std::string out = std::filesystem::temp_directory_path() / ("qelm-bench-excerpt-" + std::to_string(getpid()) + ".wav");
    constexpr int kRounds = 21;
    // The file's overview is made on both cores the first time it is imported: the figures below
    // are the import's own, with the overview already kept (its own figures follow).
    session::importFile(flac, 0);
    overview::waitUntilComputed(60000);
    std::printf("\nImporting half a second of a 10-minute 48 kHz stereo FLAC file (decode, resample, analysis at 4096/128, views),\n"
                "medians of %d runs (wanted: within 1.5 x of the import at 0:00, and no slower than sox):\n",
                kRounds);
    const struct {
        const char* at;
        int64_t start;
    } kPlaces[] = {{"0:00", 0}, {"2:30", 150 * 44100}, {"9:59", 599 * 44100}};
    double atStart = 0;
    for (const auto& place : kPlaces) {
        const double ours = medianMilliseconds([&] { session::importFile(flac, place.start); }, kRounds);
        const std::vector<std::string> sox = {"/usr/bin/sox", flac, "-c", "1", "-r", "44100", "-b", "16", out, "trim",
                                              std::to_string(place.start / 44100), "0.5"};
        const double soxMs = medianMilliseconds([&] { runProgram(sox); }, kRounds);
        if (place.start == 0)
            atStart = ours;
        std::printf("%-44s %8.2f ms %6.2f x at 0:00; sox %8.2f ms, qelm/sox %5.2f\n", (std::string("import at ") + place.at).c_str(),
                    ours, ours / atStart, soxMs, ours / soxMs);
    }
    session::importFile(flac, 150 * 44100);
    bool forward = true;
    const double step = medianMilliseconds(
        [&] {
            session::page(forward ? Page::Next : Page::Prev);
            forward = !forward;
        },
        kRounds);
    std::printf("%-44s %8.2f ms\n", "page step at 2:30 (Ctrl+PageDown / PageUp)", step);
    // Onward only: every half second is new, so it is read and resampled.
    session::importFile(flac, 150 * 44100);
    const double onward = medianMilliseconds([] { session::page(Page::Next); }, kRounds);
    std::printf("%-44s %8.2f ms\n", "page steps onward from 2:30 (Ctrl+PageDown)", onward);
    std::filesystem::remove(out);
    reportOverview(flac);
}

// Writes into the private sound server's source, 10 ms at a time on the clock: a signal that never
// repeats, or silence with a click (one full-scale sample) every 300 ms, each click's writing time
// kept.
class SourceWriter {
public:
    SourceWriter(const std::string& fifo, bool clicks) : clicks_(clicks), thread_([this, fifo] { run(fifo); }) {}
    ~SourceWriter()
    {
        stop_ = true;
        thread_.join();
    }
    SourceWriter(const SourceWriter&) = delete;
    SourceWriter& operator=(const SourceWriter&) = delete;

    std::vector<std::chrono::steady_clock::time_point> clickTimes()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return clickTimes_;
    }

private:
    void run(const std::string& fifo)
    {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        std::vector<int16_t> chunk(441);
        uint32_t state = 12345;
        const auto start = std::chrono::steady_clock::now();
        for (long written = 0; !stop_ && fd >= 0; written += long(chunk.size())) {
            const bool click = clicks_ && written % 13230 == 0 && written > 0;
            for (int16_t& sample : chunk) {
                state = state * 1103515245u + 12345u;
                sample = clicks_ ? 0 : int16_t(int(state >> 16) % 20001 - 10000);
            }
            if (click) {
                chunk[0] = 30000;
                std::lock_guard<std::mutex> lock(mutex_);
                clickTimes_.push_back(std::chrono::steady_clock::now());
            }
            if (::write(fd, chunk.data(), sizeof(int16_t) * chunk.size()) <= 0)
                break;
            std::this_thread::sleep_until(start + std::chrono::microseconds((written + 441) * 1000000 / 44100));
        }
        if (fd >= 0)
            ::close(fd);
    }

    bool clicks_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::chrono::steady_clock::time_point> clickTimes_;
    std::thread thread_;
};

double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Live mode against the private sound server (PULSE_SERVER names its socket; its source's FIFO is
// beside it): renewals a second and the processor time of the whole process over five seconds at
// two settings, then from a click's writing into the source to the first renewal whose segment,
// at the end of the half second, holds it.
void reportLive()
{
    const char* server = std::getenv("PULSE_SERVER");
    const std::string socket = server && std::string(server).rfind("unix:", 0) == 0 ? std::string(server).substr(5) : "";
    if (socket.empty())
        return;
    const std::string fifo = std::filesystem::path(socket).parent_path() / "source.fifo";
    std::printf("\nLive (offscreen, the private sound server's source written in real time), 5 s at each setting\n"
                "(wanted: at least 50 renewals a second, at most 25 %% of one core, at most 50 ms from sound to maps):\n");
    for (const auto& [segment, frame] : {std::pair{"4096", "128"}, std::pair{"512", "32"}}) {
        SourceWriter writer(fifo, false);
        newcomb_001->userChoose(frame);
        newcomb_000->userChoose(segment);
        if (!session::startLive().carriedOut()) {
            std::printf("no audio input\n");
            return;
        }
        waitWhileLive(300); // settled
        const LiveFigures before = liveFigures();
        const double processor = processorSeconds();
        waitWhileLive(5000);
        const LiveFigures after = liveFigures();
        const double used = processorSeconds() - processor, wall = after.seconds - before.seconds;
        stopLive();
        std::printf("segment %-4s frame %-3s %6.1f renewals a second, processor %5.1f %% of one core, sound to maps at most %4.1f ms\n",
                    segment, frame, double(after.renewals - before.renewals) / wall, 100 * used / wall, after.worstLatencyMs);
    }

    {
        // Ctrl+R to the first sample taken from the input.
        SourceWriter writer(fifo, false);
        std::vector<double> delays;
        for (int i = 0; i < 20; ++i) {
            const auto start = std::chrono::steady_clock::now();
            QTest::keyClick(newwin000->qwidget(), Qt::Key_R, Qt::ControlModifier);
            if (!isRecording())
                break;
            while (sound::recordedSamples().empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            delays.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            cancelRecording();
        }
        std::sort(delays.begin(), delays.end());
        if (!delays.empty())
            std::printf("Ctrl+R to the first sample taken: median %.1f ms, at most %.1f ms (%zu takes)\n", delays[delays.size() / 2],
                        delays.back(), delays.size());
    }

    SourceWriter clicks(fifo, true);
    newcomb_001->userChoose("128");
    newcomb_000->userChoose("4096");
    session::startLive();
    newvsli_000->userMoveTo(kMaxSamples - 4096, false);
    newvsli_000->execProcedure(WSEV_ACTIVATE);
    std::vector<double> delays;
    bool heldBefore = true; // the first renewals may show a click written before the maps were made
    long renewals = liveFigures().renewals;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (std::chrono::steady_clock::now() < until && isLive()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (liveFigures().renewals == renewals)
            continue;
        renewals = liveFigures().renewals;
        const auto now = std::chrono::steady_clock::now();
        const bool holdsClick = std::any_of(seliii, seliii + selsize, [](int16_t v) { return v > 20000; });
        const std::vector<std::chrono::steady_clock::time_point> times = clicks.clickTimes();
        if (holdsClick && !heldBefore && !times.empty()) // the newest click is the one that came: they are 300 ms apart
            delays.push_back(std::chrono::duration<double, std::milli>(now - times.back()).count());
        heldBefore = holdsClick;
    }
    stopLive();
    if (delays.empty()) {
        std::printf("no click reached the maps\n");
        return;
    }
    std::sort(delays.begin(), delays.end());
    std::printf("click written into the source to the maps that hold it (4096/128): median %.1f ms, at most %.1f ms (%zu clicks)\n",
                delays[delays.size() / 2], delays.back(), delays.size());
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The overviews are kept in a folder of the benchmark's own, not the user's.
    setenv("XDG_CACHE_HOME", (std::filesystem::temp_directory_path() / ("qelm-bench-cache-" + std::to_string(getpid()))).c_str(), 1);
    benchmark::Initialize(&argc, argv);
    setUpApplication();
    WSGFstartApplication(argc, argv);
    {
        const sound::Service sound;
        installListening();
        session::install(false);
        installDesktopIntegration();
        SummaryReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reportSettings(reporter);

        // QELM_BENCH_REPORTS (for example "live" or "import,live") runs only the reports it names.
        const char* only = std::getenv("QELM_BENCH_REPORTS");
        const auto wanted = [only](const char* report) { return !only || std::string(only).find(report) != std::string::npos; };
        if (wanted("processes"))
            reportProcesses();
        if (wanted("import"))
            reportImport();
        if (wanted("start"))
            reportStart();
        if (wanted("keys"))
            reportKeys();
        if (wanted("live"))
            reportLive();
    }
    WSGFendApplication();
    benchmark::Shutdown();
    return 0;
}
