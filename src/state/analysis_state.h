// The program-wide analysis state shared by every event procedure.
// Plain globals by design: each procedure reads and writes them directly, on the one GUI thread.
//
// The names are the ones the event procedures have always used:
//   siii      the recording held (maxsize samples); seliii, the segment cut from it (selsize)
//   resultPow, resultPhs
//             the power and phase maps of the segment
//   mdev..mdev4
//             the views' own pictures, drawn into off the screen and copied to it: the whole
//             wave (mdev), the segment (mdev2), the power map (mdev3), the phase map (mdev4)
#pragma once

#include <cstdint>

class WSDmwindowDev;
struct PrivateHeap;

// The one rate the analysis works at: files "select WAVE" takes, excerpts of any other, what is
// recorded, played and live.
inline constexpr int32_t kSampleRate = 44100;
// The most samples a recording holds: half a second at that rate, whether read or recorded.
inline constexpr long kMaxSamples = kSampleRate / 2;
// The phase map's scale: a grey g stands for the phase (g - 128) * kPhaseMapPi / 128 rad.
inline constexpr double kPhaseMapPi = 3.14;

extern int32_t maxsize;       // samples in siii, 0..kMaxSamples
extern int16_t* siii;         // the loaded recording
extern int32_t selsize;       // samples in seliii
extern int16_t* seliii;       // the segment at the current position
// The four work arrays hold one frame at a time for the plain transcription of the analysis (the
// tests' reference). The analysis core keeps buffers of its own, so for the program power and phase
// only say that the arrays, and so the maps, are made.
extern double* selRe;         // one frame's real parts, then its spectrum
extern double* selIm;         // one frame's imaginary parts
extern double* power;         // one frame's power, then ln(1 + power)
extern double* phase;         // one frame's phase in radians
extern int32_t sampleFreq;    // 44100 once a recording is held, 0 before
extern int32_t selFreqSize;   // frame length = transform size
extern double* resultPow;     // power map, frame i and bin j at j * N + i
extern double* resultPhs;     // phase map, same layout
extern WSDmwindowDev* mdev;   // whole-wave view picture
extern WSDmwindowDev* mdev2;  // segment view picture
extern WSDmwindowDev* mdev3;  // power map picture
extern WSDmwindowDev* mdev4;  // phase map picture
extern PrivateHeap* m_hHeap;  // blocks of the file being read; lives only during a load

// Where siii[0] lies in the sound it was taken from, in samples: 0 for a file; while live, the
// samples that came before it.
extern long recordingOrigin;

// Where the segment was last copied from: recordingOrigin plus its position in siii. (A segment
// made at the start: 0.)
extern long segmentStart;

// Counts every release of the six analysis arrays (remaking them releases them first): while it
// stays the same, the maps hold what the last analysis wrote.
extern uint64_t analysisArraysGeneration;

// Counts every change of the recording held (replaced or released): while it stays the same, siii
// holds the same samples, so what was worked out from them still holds.
extern uint64_t recordingGeneration;

// Replaces the recording: the old buffer is released first, then the new one is taken over.
void replaceRecording(int16_t* samples, int32_t count, int32_t frequency);

// Releases the segment (seliii null, selsize 0).
void releaseSegment();

// Makes a new segment of selsize samples holding siii[0 .. selsize-1]; the caller checked selsize <= maxsize.
void makeSegmentAtStart();

// Releases the six analysis arrays, then makes them anew: four work arrays of workSize doubles,
// two maps of selsize * selFreqSize doubles.
void remakeAnalysisArrays(int32_t workSize);

// Copies the segment that starts at position p; elements past the recording keep their values.
void copySegmentAt(long p);

// Back to the start-up state: every array released and every number 0. Devices are left alone.
void resetAnalysisState();
