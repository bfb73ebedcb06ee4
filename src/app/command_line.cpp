/*
 * Turns the program's arguments into a CommandLine, whose mode says what to do and whose other
 * fields hold the details. Qt's parser splits the words, then the modes are tried in a fixed
 * order: help, version, overviews, batch and at last the window. Each branch rejects options that
 * belong to another mode. Any problem comes back as Mode::Error with a message; nothing is printed
 * and the process is not ended here.
 */
#include "app/command_line.h"

#include "import/formats.h"
#include "import/time_text.h"

#include <QCommandLineParser>

#include <cstdio>
#include <QStringList>

// The sound formats are spliced in from kImportFormatNames. The options below carry no
// descriptions of their own, so a new option must be described here by hand.
const std::string kUsage =
    std::string("Usage: qelm [--start SECONDS] [FILE]\n"
                "       qelm --batch SCRIPT\n"
                "       qelm --overviews LIST OUTDIR [--shard I/N | --merge]\n"
                "Shows a recording in time and in frequency: a mono 44.1 kHz 16-bit WAV file as it is, any other\n"
                "sound file half a second at a time (") +
    kImportFormatNames +
    ").\n"
    "\n"
    "  FILE            open this recording at start\n"
    "  --start SECONDS import FILE's half second from SECONDS on (decimal seconds)\n"
    "  --batch SCRIPT  perform the script's actions without a display ('-': standard input)\n"
    "  --overviews LIST OUTDIR\n"
    "                  write the overview of every file LIST names (one a line; '-': standard input)\n"
    "                  under OUTDIR as PNG and JSON, and an index of them all\n"
    "  --shard I/N     only the files on lines I, I+N, I+2N, ... (from 0), with an index of their own\n"
    "  --merge         join the shards' indexes into one\n"
    "  -h, --help      show this help\n"
    "  -v, --version   show the version\n";

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    // Starts from a fresh CommandLine, so an error never carries fields that were already filled
    // in.
    const auto fail = [](std::string problem) {
        CommandLine error;
        error.mode = CommandLine::Mode::Error;
        error.problem = std::move(problem);
        return error;
    };
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    // Naming a value, here SCRIPT, is what makes an option take one; help, version and merge name
    // none and are plain switches.
    const QCommandLineOption batch(QStringLiteral("batch"), QString(), QStringLiteral("SCRIPT"));
    const QCommandLineOption start(QStringLiteral("start"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption overviews(QStringLiteral("overviews"), QString(), QStringLiteral("LIST"));
    const QCommandLineOption shard(QStringLiteral("shard"), QString(), QStringLiteral("I/N"));
    const QCommandLineOption merge(QStringLiteral("merge"));
    parser.addOptions({help, version, batch, start, overviews, shard, merge});
    // Paths are bytes, whatever the locale: each byte travels as one Latin-1 character, so they
    // come back exactly as given.
    QStringList words{QStringLiteral("qelm")};
    // The parser skips the first word as the program's name, which is why the list starts with
    // "qelm" before the arguments are added.
    for (const std::string& argument : arguments)
        words << QString::fromLatin1(argument.data(), qsizetype(argument.size()));
    // parse() leaves errors to the caller, where process() would print them and exit.
    if (!parser.parse(words)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().first();
            // Names come without their dashes, so the length decides: "x" is shown as -x and "foo"
            // as --foo.
            return fail("unknown option '" + std::string(name.size() == 1 ? "-" : "--") + name.toStdString() + "'");
        }
        // A missing value is reported only in the error text, so the option is recognised by its
        // name there. Of the four options that take a value, batch is the one left when the other
        // three do not match.
        if (parser.errorText().contains(QStringLiteral("Missing value"))) {
            const QString text = parser.errorText();
            return fail(text.contains(QStringLiteral("start"))       ? "--start needs seconds"
                        : text.contains(QStringLiteral("overviews")) ? "--overviews needs a list and an output folder"
                        : text.contains(QStringLiteral("shard"))     ? "--shard needs I/N"
                                                                      : "--batch needs a script");
        }
        return fail(parser.errorText().toStdString());
    }
    CommandLine line;
    // Help comes before version, and both before the checks for conflicting options, so --help
    // works beside any options that parse.
    if (parser.isSet(help)) {
        line.mode = CommandLine::Mode::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.mode = CommandLine::Mode::Version;
        return line;
    }
    std::vector<std::string> files;
    for (const QString& word : parser.positionalArguments())
        files.push_back(word.toLatin1().toStdString());
    if (parser.isSet(overviews)) {
        if (parser.isSet(batch) || parser.isSet(start))
            return fail("--overviews takes neither --batch nor --start");
        // value() returns the last of several values, so a repeated option is refused instead of
        // quietly dropping the earlier one.
        if (parser.values(overviews).size() > 1 || parser.values(shard).size() > 1)
            return fail("--overviews or --shard given twice");
        // LIST is the option's own value, while OUTDIR arrives as an ordinary positional argument:
        // "--overviews names.txt out" leaves exactly one file, "out".
        if (files.size() != 1)
            return fail("--overviews needs a list and an output folder");
        line.mode = CommandLine::Mode::Overviews;
        line.corpus.list = parser.value(overviews).toLatin1().toStdString();
        line.corpus.outdir = files.front();
        line.corpus.merge = parser.isSet(merge);
        if (parser.isSet(shard)) {
            if (line.corpus.merge)
                return fail("--merge joins every shard: it takes no --shard");
            const std::string text = parser.value(shard).toLatin1().toStdString();
            int index = -1, count = 0, length = 0;
            // %n stores how many characters were read and does not add to the result of 2. For
            // "1/4" length is 3 and matches the size; "1/4x" also reads 3 but has 4. The character
            // test refuses the blanks and signs that %d accepts, as in "+1/4", and "4/4" fails
            // because the index runs from 0 to 3.
            if (std::sscanf(text.c_str(), "%d/%d%n", &index, &count, &length) != 2 || std::size_t(length) != text.size() ||
                text.find_first_not_of("0123456789/") != std::string::npos || count < 1 || index < 0 || index >= count)
                return fail("--shard: '" + text + "' is not I/N with 0 <= I < N");
            line.corpus.shard = index;
            line.corpus.shards = count;
        }
        return line;
    }
    // Overviews mode has returned by now, so either option here stands without it.
    if (parser.isSet(shard) || parser.isSet(merge))
        return fail("--shard and --merge go with --overviews");
    if (parser.isSet(batch)) {
        if (parser.values(batch).size() > 1)
            return fail("--batch given twice");
        if (!files.empty())
            return fail("--batch takes no file; open it in the script");
        if (parser.isSet(start))
            return fail("--batch takes no --start; use seek in the script");
        line.mode = CommandLine::Mode::Batch;
        line.script = parser.value(batch).toLatin1().toStdString();
        return line;
    }
    // From here on the mode stays Window, the default of CommandLine.
    if (files.size() > 1)
        return fail("only one file can be opened");
    if (!files.empty())
        line.file = files.front();
    if (parser.isSet(start)) {
        if (parser.values(start).size() > 1)
            return fail("--start given twice");
        const std::string seconds = parser.value(start).toLatin1().toStdString();
        // The result counts samples at 44.1 kHz, so 1.5 seconds is 66150. It is checked before the
        // file, so a malformed time is reported even when no file is given.
        const std::optional<int64_t> samples = parseSeconds(seconds);
        if (!samples)
            return fail("--start: '" + seconds + "' is not a time in seconds");
        if (files.empty())
            return fail("--start needs a file to import");
        line.start = *samples;
    }
    return line;
}
