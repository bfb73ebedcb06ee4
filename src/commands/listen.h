// Listening: the segment or the whole recording played through the sound unit, a play cursor over
// the view being played, and a band on the whole-wave view where the segment lies. Cursor and
// band are drawn on the screen only; the views' devices never see them.
#pragma once

#include <cstdint>
#include <vector>

enum class PlayWhat { Segment, Whole };
enum class PlayResult { Playing, NothingToPlay, NoOutput };

// Plays from the beginning of what is asked for (the segment the segment view shows, or all of
// the recording), stopping whatever plays. Nothing to play: no recording, or no segment.
PlayResult startPlaying(PlayWhat what);
// Plays samples that are not the recording's (no cursor over the views).
PlayResult playSamples(const std::vector<int16_t>& samples);
void stopPlaying();
// The sample being heard, from the start of what plays.
long samplesHeard();
bool isPlaying();

// Brings the screen marks up to date: the band, the play cursor, the whole-wave view's note, and
// while recording the samples arriving over the whole-wave view.
void refreshScreenMarks();

// Keeps the band and the cursor up to date and stops playback when a selector item is chosen.
// Once per built main window.
void installListening();
