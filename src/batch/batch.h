// Batch mode: a script of user gestures performed on the real window, one line at a time.
//
//   open PATH      press "select WAVE" and accept PATH      cancel       press it and cancel
//   segment TEXT   choose TEXT in the segment-size selector  frame TEXT   ... in the frame-length selector
//   drag P         move the slider to P                      release      let go of the slider
//   back, forw     press the button                          snapshot DIR write the views and state into DIR
//   play segment   play what the segment view shows          play whole   play all of the recording
//                  (each returns when the sound has been played)
//   record         record half a second and load it       save PATH    write the held recording as WAV
//   live SECONDS   live for SECONDS, then frozen; prints "live: N renewals in S s, sound to maps at most L ms"
//   import PATH    half a second of any sound file, from its start
//   seek SECONDS   the imported file's half second from SECONDS on (decimal seconds)
//   page next|prev|first|last   the imported file's next or previous half second, its start or its end
//
// Lines end with LF, CRLF or CR. Blank lines and lines starting with '#' are skipped. Each message dialog prints
// "message (X,Y): TEXT" on out.
#pragma once

#include <iosfwd>
#include <string>

class ScriptInput;

// Exit status: 0 when the whole script ran; 2 for a line that cannot be carried out (or read); 1
// when a snapshot cannot be written. Errors go to err as "qelm: SCRIPT:LINE: reason".
int runBatchScript(const std::string& scriptName, ScriptInput& script, std::ostream& out, std::ostream& err);
