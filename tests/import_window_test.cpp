// Importing in the window and in scripts, with files made by sox and ffmpeg (see
// import/make_import_files.sh): Ctrl+I, the page keys, the note after a refusal, the label and
// its tooltip, drops, and the script verbs.
#include "commands/import.h"
#include "import/excerpt.h"
#include "import/time_text.h"
#include "desktop/desktop.h"
#include "desktop/importing.h"
#include "desktop/overview.h"
#include "session/session.h"
#include "window_fixture.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolTip>

namespace {

const std::string kFiles = QELM_IMPORT_DIR;

class ImportWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        installDesktopIntegration();
        answerMessages();
        QWidget* window = newwin000->qwidget();
        window->activateWindow();
        QApplication::setActiveWindow(window);
    }

    void TearDown() override
    {
        WSGFsetAudioFileSelectAnswer(nullptr);
        WindowTest::TearDown();
    }

    // A script's run puts the dialogs back to a person when it ends: after one, call this again.
    void answerMessages()
    {
        WSGFsetDialogAnswers(nullptr, [this](const WSCmessageDialog& d) { messages_ += std::string(d.getProperty(WSNlabelString).getString()) + "\n"; });
    }

    // Presses Ctrl+I, answering its dialog with path.
    void importByKey(const std::string& path)
    {
        WSGFsetAudioFileSelectAnswer([path](const WSCaudioFileSelect&) { return std::optional<std::string>(path); });
        QTest::keyClick(newwin000->qwidget(), Qt::Key_I, Qt::ControlModifier);
        waitForImports();
    }

    std::vector<int16_t> held() const { return std::vector<int16_t>(siii, siii + maxsize); }

    static std::vector<int16_t> excerptOf(const std::string& path, int64_t start)
    {
        ImportResult result = importExcerpt(path, start);
        EXPECT_TRUE(result.excerpt) << result.reason;
        return result.excerpt ? result.excerpt->samples : std::vector<int16_t>{};
    }

    std::string messages_;
};

TEST_F(ImportWindowTest, CtrlIImportsHalfASecondAsALoad)
{
    const std::string flac = kFiles + "/s24_96000_stereo.flac";
    importByKey(flac);
    EXPECT_EQ(messages_, "");
    EXPECT_EQ(label("newvlab_000"), "s24_96000_stereo.flac 0:00.000");
    EXPECT_EQ(label("newvlab_005"), "44100Hz");
    EXPECT_EQ(label("newvlab_011"), "16bitsPerSamp");
    EXPECT_EQ(label("newvlab_012"), "22050");
    EXPECT_EQ(held(), excerptOf(flac, 0));
    ASSERT_NE(seliii, nullptr); // the segment and maps as after any load
    EXPECT_EQ(excerptTooltip(),
              "\nfrom FLAC (Free Lossless Audio Codec), Signed 24 bit PCM, 96000 Hz, 2 channels, 24 bits, 0:03.000");

    // Saved, it is a file "select WAVE" takes, with the same samples.
    const std::string saved = (dir_ / "excerpt.wav").string();
    run("save " + saved + "\nopen " + saved + "\n");
    EXPECT_EQ(label("newvlab_000"), "excerpt.wav");
    EXPECT_EQ(held(), excerptOf(flac, 0));
}

TEST_F(ImportWindowTest, FailuresSayWhyAndChangeNothing)
{
    const std::string good = wavFile("good.wav", std::vector<int16_t>(3000, 100));
    run("open " + good + "\n");
    answerMessages();
    const uint64_t generation = recordingGeneration;
    importByKey(kFiles + "/noise.bin");
    importByKey(kFiles + "/empty.wav");
    EXPECT_EQ(messages_, "Cannot import noise.bin: it is in no format that can be imported\n"
                         "Cannot import empty.wav: the file is empty\n");
    EXPECT_EQ(recordingGeneration, generation);
    EXPECT_EQ(label("newvlab_000"), "good.wav");
}

// A file cut short is imported as far as it can be read, and the note says where it stops.
TEST_F(ImportWindowTest, ACutFileIsImportedAndTheNoteSaysWhereItStops)
{
    const std::string cut = kFiles + "/cut_s24_96000_stereo.flac";
    importByKey(cut);
    EXPECT_EQ(messages_, "");
    EXPECT_EQ(label("newvlab_000"), "cut_s24_96000_stereo.flac 0:00.000");
    const ImportResult excerpt = importExcerpt(cut, 0);
    ASSERT_TRUE(excerpt.excerpt);
    EXPECT_EQ(newwin000->note(), "Cut short at " + timeText(excerpt.excerpt->length) + ": the rest cannot be read");
    QTest::keyClick(newwin000->qwidget(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(label("newvlab_000"), "cut_s24_96000_stereo.flac " + timeText(excerpt.excerpt->length - kMaxSamples));
}

TEST_F(ImportWindowTest, SelectWaveKeepsItsRefusalAndANoteOffersCtrlI)
{
    const std::string stereo = kFiles + "/s16_48000_stereo.wav";
    WSGFsetFileSelectAnswer([&](const WSCfileSelect&) { return std::optional<std::string>(stereo); });
    QTest::keyClick(newwin000->qwidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(messages_, "Sorry, this program is for single-channel only\n");
    EXPECT_EQ(siii, nullptr);
    EXPECT_EQ(newwin000->note(), "Ctrl+I imports s16_48000_stereo.wav: any format, rate and channels");

    std::string proposed, place;
    WSGFsetAudioFileSelectAnswer([&](const WSCaudioFileSelect& dialog) {
        proposed = dialog.getProperty(WSNfileName).getString();
        place = std::string(dialog.getProperty(WSNx).getString()) + "," + dialog.getProperty(WSNy).getString();
        return std::optional<std::string>(proposed);
    });
    QTest::keyClick(newwin000->qwidget(), Qt::Key_I, Qt::ControlModifier);
    waitForImports();
    EXPECT_EQ(proposed, stereo);
    EXPECT_EQ(place, "120,120"); // beside the window, as the other dialogs
    EXPECT_EQ(label("newvlab_000"), "s16_48000_stereo.wav 0:00.000");

    // A missing file is refused as before, with no offer.
    newwin000->showNote("");
    run("open " + kFiles + "/none such.wav\n");
    EXPECT_EQ(newwin000->note(), "");
}

TEST_F(ImportWindowTest, PageKeysMoveTheExcerptWhateverHasTheFocus)
{
    const std::string flac = kFiles + "/long_48000_stereo.flac";
    importByKey(flac);
    const int64_t length = 4 * 44100 + 13230;
    QWidget* sliderWidget = newvsli_000->qwidget();
    sliderWidget->setFocus();
    // A move that goes nowhere says where the file stops.
    const struct {
        Qt::Key key;
        const char* label;
        int64_t start;
        const char* note;
    } kSteps[] = {
        {Qt::Key_PageDown, "long_48000_stereo.flac 0:00.500", 22050, ""},
        {Qt::Key_PageDown, "long_48000_stereo.flac 0:01.000", 44100, ""},
        {Qt::Key_PageUp, "long_48000_stereo.flac 0:00.500", 22050, ""},
        {Qt::Key_End, "long_48000_stereo.flac 0:03.800", length - 22050, ""},
        {Qt::Key_PageDown, "long_48000_stereo.flac 0:03.800", length - 22050, "Already at the end of long_48000_stereo.flac"},
        {Qt::Key_Home, "long_48000_stereo.flac 0:00.000", 0, ""},
        {Qt::Key_PageUp, "long_48000_stereo.flac 0:00.000", 0, "Already at the start of long_48000_stereo.flac"},
    };
    for (const auto& step : kSteps) {
        newwin000->showNote("");
        QTest::keyClick(QApplication::focusWidget(), step.key, Qt::ControlModifier);
        EXPECT_EQ(label("newvlab_000"), step.label);
        EXPECT_EQ(held(), excerptOf(flac, step.start)) << step.label;
        EXPECT_EQ(newwin000->note(), step.note) << step.label;
    }
    EXPECT_EQ(messages_, "");
    // Without Ctrl the slider keeps its own keys.
    run("drag 5000\nrelease\n");
    answerMessages();
    QTest::keyClick(sliderWidget, Qt::Key_PageDown);
    EXPECT_NE(slider(WSNvalue), "5000");
    EXPECT_EQ(label("newvlab_000"), "long_48000_stereo.flac 0:00.000");
}

TEST_F(ImportWindowTest, PageKeysWithNothingImportedSaySo)
{
    run("open " + wavFile("plain.wav", std::vector<int16_t>(3000, 5)) + "\n");
    answerMessages();
    QTest::keyClick(newwin000->qwidget(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(newwin000->note(), "Nothing imported: Ctrl+I imports a file");
    EXPECT_EQ(label("newvlab_000"), "plain.wav");
}

// Ctrl+J takes the half second from a time as people write it; anything else gets a note and
// changes nothing.
TEST_F(ImportWindowTest, CtrlJGoesToATime)
{
    importByKey(kFiles + "/long_48000_stereo.flac");
    const struct {
        std::optional<std::string> typed;
        int64_t start;
        std::string note;
    } kCases[] = {
        {"0:01.250", 44100 + 11025, ""},
        {" 2 ", 2 * 44100, ""},
        {"0:00:03", 3 * 44100, ""},
        {"1:3x", 3 * 44100, "'1:3x' is not a time: write 1:10.250, 1:02:03 or 70.25"},
        {"0:05", 3 * 44100, "0:05.000 is past the end of long_48000_stereo.flac, 0:04.300"},
        {std::nullopt, 3 * 44100, ""}, // cancelled
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.typed.value_or("cancelled"));
        newwin000->showNote("");
        WSGFsetTextAnswer([&](const WSCtextDialog& dialog) {
            EXPECT_EQ(std::string(dialog.getProperty(WSNtitleString).getString()), "Go to a time");
            return c.typed;
        });
        QTest::keyClick(newwin000->qwidget(), Qt::Key_J, Qt::ControlModifier);
        EXPECT_EQ(session::held().start, c.start);
        EXPECT_EQ(newwin000->note(), c.note);
    }
    // A click on the place the status line shows asks the same.
    QLabel* place = newwin000->qwidget()->findChild<QLabel*>(QStringLiteral("placeInFile"));
    ASSERT_NE(place, nullptr);
    WSGFsetTextAnswer([](const WSCtextDialog&) { return std::optional<std::string>("0:00.500"); });
    QTest::mouseClick(place, Qt::LeftButton);
    EXPECT_EQ(session::held().start, 22050);
    WSGFsetTextAnswer(nullptr);
    EXPECT_EQ(label("newvlab_000"), "long_48000_stereo.flac 0:00.500");
}

TEST_F(ImportWindowTest, DropsImportWhatSelectWaveWouldRefuse)
{
    const std::string plain = wavFile("plain.wav", std::vector<int16_t>(3000, 5));
    openOrImportFromWindow(plain);
    waitForImports();
    EXPECT_EQ(label("newvlab_000"), "plain.wav");
    openOrImportFromWindow(kFiles + "/opus_48000_stereo.opus");
    waitForImports();
    EXPECT_EQ(label("newvlab_000"), "opus_48000_stereo.opus 0:00.000");
    openOrImportFromWindow(kFiles + "/s16_48000_stereo.wav", 44100 + 11025);
    waitForImports();
    EXPECT_EQ(label("newvlab_000"), "s16_48000_stereo.wav 0:01.250");
    openOrImportFromWindow(plain, 0); // a start given: imported, even a file the reader takes
    waitForImports();
    EXPECT_EQ(label("newvlab_000"), "plain.wav 0:00.000");
    openOrImportFromWindow(kFiles + "/none such.wav");
    waitForImports();
    EXPECT_EQ(messages_, "file not found\n");
}

TEST_F(ImportWindowTest, TheLabelsTooltipTellsTheSourceAndItsClipping)
{
    importByKey(kFiles + "/loud_f32_44100_mono.wav");
    QWidget* name = newvlab_000->qwidget();
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), name->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(name, &help);
    const std::string tip = QToolTip::text().toStdString();
    EXPECT_EQ(tip.substr(0, tip.find('\n')), "loud_f32_44100_mono.wav 0:00.000");
    EXPECT_NE(tip.find("\nfrom WAV (Microsoft), 32 bit float, 44100 Hz, 1 channel, 32 bits, 0:01.000\n"), std::string::npos) << tip;
    EXPECT_NE(tip.find(" samples clipped at full scale"), std::string::npos) << tip;
}

TEST_F(ImportWindowTest, ScriptVerbs)
{
    const std::string flac = kFiles + "/long_48000_stereo.flac";
    run("import " + flac + "\nseek 1.25\n");
    EXPECT_EQ(label("newvlab_000"), "long_48000_stereo.flac 0:01.250");
    EXPECT_EQ(held(), excerptOf(flac, 55125));
    const struct {
        const char* line;
        const char* label;
    } kPages[] = {{"page next", "0:01.750"}, {"page prev", "0:01.250"}, {"page last", "0:03.800"}, {"page first", "0:00.000"}};
    for (const auto& page : kPages) {
        run(std::string(page.line) + "\n");
        EXPECT_EQ(label("newvlab_000"), std::string("long_48000_stereo.flac ") + page.label) << page.line;
    }
    const struct {
        std::string script, error;
    } kRefusals[] = {
        {"seek 4.3\n", "qelm: test:1: cannot import long_48000_stereo.flac: the start, 0:04.300, is past its end, 0:04.300\n"},
        {"seek -1\n", "qelm: test:1: '-1' is not a time in seconds\n"},
        {"seek 9223372036854775807\n",
         "qelm: test:1: cannot import long_48000_stereo.flac: the start, more than a year, is past its end, 0:04.300\n"},
        {"page sideways\n", "qelm: test:1: 'sideways' is not 'next', 'prev', 'first' or 'last'\n"},
        {"import " + kFiles + "/noise.bin\n", "qelm: test:1: cannot import noise.bin: it is in no format that can be imported\n"},
        {"open " + wavFile("plain.wav", std::vector<int16_t>(3000, 5)) + "\npage next\n", "qelm: test:2: nothing is imported\n"},
    };
    for (const auto& refusal : kRefusals) {
        const BatchResult result = batch(refusal.script);
        EXPECT_EQ(result.status, 2) << refusal.script;
        EXPECT_EQ(result.err, refusal.error);
    }
}

} // namespace

namespace {

// A stereo WAV file: a tone of 441 Hz on the left, one of 3000 Hz on the right, each at half full scale.
std::string stereoTones(const std::filesystem::path& folder, std::vector<int16_t>& left, std::vector<int16_t>& right)
{
    const long frames = 44100 * 3;
    std::vector<int16_t> interleaved;
    for (long k = 0; k < frames; ++k) {
        left.push_back(int16_t(std::lround(16384 * std::sin(2 * M_PI * 441 * double(k) / 44100))));
        right.push_back(int16_t(std::lround(16384 * std::sin(2 * M_PI * 3000 * double(k) / 44100))));
        interleaved.push_back(left.back());
        interleaved.push_back(right.back());
    }
    const wav::Bytes bytes = wav::riff("WAVE", {wav::fmtChunk(2), wav::dataChunk(interleaved)});
    const std::string path = (folder / "tones.wav").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Band b of the overview's middle column, in dBFS.
float bandInTheMiddle(int band)
{
    const OverviewColumns& columns = overview::columns();
    return columns.db[std::size_t(columns.size() / 2) * std::size_t(columns.bands) + std::size_t(band)];
}

} // namespace

// One channel or the mix: the half second, the overview and the captions follow the choice, from
// the batch verb and from the Sound menu.
TEST_F(ImportWindowTest, OneChannelOrTheMixIsAnalysed)
{
    std::vector<int16_t> left, right;
    const std::string file = stereoTones(dir_, left, right);
    const auto heldIs = [](const std::vector<int16_t>& expected) {
        long differing = 0;
        for (long k = 0; k < maxsize; ++k)
            differing += std::abs(int(siii[k]) - int(expected[std::size_t(k)])) > 1;
        return differing;
    };
    const auto captions = [] { return newwin000->qwidget()->findChild<QLabel*>("captions")->text().toStdString(); };
    std::vector<int16_t> mix(left.size());
    for (std::size_t k = 0; k < mix.size(); ++k)
        mix[k] = int16_t(std::lround((left[k] + right[k]) / 2.0));

    run("import " + file + "\n");
    EXPECT_EQ(session::held().channel, -1);
    EXPECT_EQ(heldIs(mix), 0);
    EXPECT_NE(captions().find("analysed as 44100 Hz mono: the mix of the channels"), std::string::npos) << captions();
    ASSERT_TRUE(overview::waitUntilComputed(20000));
    EXPECT_GT(bandInTheMiddle(1), -20);
    EXPECT_GT(bandInTheMiddle(8), -20);

    // 441 Hz lies in band 1, 3000 Hz in band 8 (64 bands of 344.5 Hz).
    for (const auto& [verb, channel, tone, otherBand, name] :
         {std::tuple{"channel 1", 0, &left, 8, "channel 1 (left)"}, std::tuple{"channel 2", 1, &right, 1, "channel 2 (right)"}}) {
        SCOPED_TRACE(verb);
        EXPECT_EQ(run(std::string(verb) + "\n"), "");
        EXPECT_EQ(session::held().channel, channel);
        EXPECT_EQ(heldIs(*tone), 0);
        EXPECT_NE(captions().find(std::string("analysed as 44100 Hz mono: ") + name), std::string::npos) << captions();
        ASSERT_TRUE(QTest::qWaitFor([] { return overview::computing() || overview::columns().size() > 0; }, 5000));
        ASSERT_TRUE(overview::waitUntilComputed(20000));
        EXPECT_LT(bandInTheMiddle(otherBand), -60);
        EXPECT_GT(bandInTheMiddle(otherBand == 8 ? 1 : 8), -20);
    }

    // A channel the file lacks: the mix, and a note; words that are no channel: refused.
    EXPECT_EQ(run("channel 3\n"), "note: tones.wav has 2 channels: the mix is analysed\n");
    EXPECT_EQ(session::held().channel, -1);
    EXPECT_EQ(batch("channel left\n").err, "qelm: test:1: 'left' is not 'mix' or a channel's number, 1 to 64\n");

    // The Sound menu's choice, read on the import thread.
    QMenu* channels = newwin000->qwidget()->findChild<QMenu*>("channelMenu");
    ASSERT_NE(channels, nullptr);
    emit channels->aboutToShow();
    ASSERT_EQ(channels->actions().size(), 3);
    EXPECT_EQ(channels->actions()[2]->text().toStdString(), "Channel 2 (right)");
    channels->actions()[2]->trigger();
    waitForImports();
    EXPECT_EQ(session::held().channel, 1);
    EXPECT_EQ(heldIs(right), 0);
    run("channel mix\n");
}
