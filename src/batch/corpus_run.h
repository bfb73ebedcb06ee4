// The overviews of a list of recordings, for archives: each file's overview as PNG and JSON (the
// batch verb's) under an output folder that mirrors the file's path, and an index of every line of
// the list (index.jsonl and index.csv) with each file's figures. A run can be stopped at any moment
// and run again: what is written is whole, and what was done is skipped. Shards split the list for
// job engines (an array index each), and a merge joins their indexes.
#pragma once

#include <iosfwd>
#include <string>

struct CorpusRun {
    std::string list;      // one path a line; "-": standard input
    std::string outdir;
    int shard = 0, shards = 1; // the lines whose place (from 0) is shard modulo shards
    bool merge = false;        // join the shards' indexes instead
};

// 0 when every file is done (or skipped), 3 when some failed (the last line counts them), 1 when
// the output folder cannot be written (the message says why), 2 when the list cannot be read.
int runCorpus(const CorpusRun& run, std::ostream& out, std::ostream& err);
