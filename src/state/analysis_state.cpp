/*
 * Holds the program's shared recording, segment and analysis arrays as raw new[] buffers, and
 * changes each buffer together with the size, origin or generation counter that describes it. A
 * recording is put in place first, a segment is then copied out of it, and the maps are sized from
 * the segment and frame lengths. Nothing here locks.
 */
#include "state/analysis_state.h"

#include <algorithm>

int32_t maxsize = 0;
int16_t* siii = nullptr;
int32_t selsize = 0;
int16_t* seliii = nullptr;
double* selRe = nullptr;
double* selIm = nullptr;
double* power = nullptr;
double* phase = nullptr;
int32_t sampleFreq = 0;
int32_t selFreqSize = 0;
double* resultPow = nullptr;
double* resultPhs = nullptr;
WSDmwindowDev* mdev = nullptr;
WSDmwindowDev* mdev2 = nullptr;
WSDmwindowDev* mdev3 = nullptr;
WSDmwindowDev* mdev4 = nullptr;
PrivateHeap* m_hHeap = nullptr;
long recordingOrigin = 0;
long segmentStart = 0;
uint64_t analysisArraysGeneration = 0;
uint64_t recordingGeneration = 0;

namespace {

template <typename T>
void release(T*& array)
{
    delete[] array;
    array = nullptr;
}

void releaseAnalysisArrays()
{
    release(selRe);
    release(selIm);
    release(power);
    release(phase);
    release(resultPow);
    release(resultPhs);
    ++analysisArraysGeneration;
}

} // namespace

// Takes ownership of samples, which must come from new[] and must not be the buffer already held,
// since that one is freed first.
void replaceRecording(int16_t* samples, int32_t count, int32_t frequency)
{
    if (siii) {
        release(siii);
        maxsize = 0;
    }
    siii = samples;
    maxsize = count;
    sampleFreq = frequency;
    recordingOrigin = 0;
    ++recordingGeneration;
}

void releaseSegment()
{
    if (seliii) {
        release(seliii);
        selsize = 0;
    }
}

// Overwrites seliii without freeing it, so releaseSegment() comes first; that may zero selsize,
// which is therefore set between the two calls.
void makeSegmentAtStart()
{
    seliii = new int16_t[selsize];
    std::copy(siii, siii + selsize, seliii);
    segmentStart = recordingOrigin;
}

void remakeAnalysisArrays(int32_t workSize)
{
    releaseAnalysisArrays();
    const long mapSize = long(selsize) * selFreqSize;
    selRe = new double[workSize];
    selIm = new double[workSize];
    power = new double[workSize];
    phase = new double[workSize];
    // The new arrays are uninitialised: the maps mean nothing until an analysis has filled them.
    resultPow = new double[mapSize];
    resultPhs = new double[mapSize];
}

void copySegmentAt(long p)
{
    for (long k = 0; k < selsize; ++k) {
        // With maxsize 100, selsize 40 and p 80, elements 0 to 19 are copied and 20 to 39 stay.
        // Only the upper end is checked, so p must not be negative.
        if (p + k < maxsize)
            seliii[k] = siii[p + k];
    }
    segmentStart = recordingOrigin + p;
}

void resetAnalysisState()
{
    release(siii);
    // The generation counters go on counting through a reset, so a value remembered earlier cannot
    // match again.
    ++recordingGeneration;
    release(seliii);
    releaseAnalysisArrays();
    maxsize = selsize = sampleFreq = selFreqSize = 0;
    recordingOrigin = segmentStart = 0;
}
