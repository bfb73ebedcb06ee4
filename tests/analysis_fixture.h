// Puts a segment into the analysis state, as the procedures would, and clears the state afterwards.
#pragma once

#include "state/analysis_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

class AnalysisStateTest : public ::testing::Test {
protected:
    void TearDown() override { resetAnalysisState(); }

    void setSegment(const std::vector<int16_t>& segment, int32_t frameLength)
    {
        resetAnalysisState();
        selsize = int32_t(segment.size());
        selFreqSize = frameLength;
        sampleFreq = 44100;
        seliii = new int16_t[segment.size()];
        std::copy(segment.begin(), segment.end(), seliii);
        remakeAnalysisArrays(selsize);
    }

    double pow(long frame, long bin, long frames) const { return resultPow[bin * frames + frame]; }
    double phs(long frame, long bin, long frames) const { return resultPhs[bin * frames + frame]; }
};
