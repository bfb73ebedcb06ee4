// What a command did, or why it could not: the one shape every command answers in. The window
// turns it into a note or a message, a script into a line and an exit status, each in one place.
#pragma once

#include <string>
#include <utility>

struct Outcome {
    enum class Kind {
        Done,     // carried out; text, when there is one, says what it did
        Kept,     // the user chose to keep what is held: nothing done, nothing to say
        Nothing,  // nothing to do (nothing to play, already at the end); text says why
        Refused,  // cannot be carried out; nothing changed; text says why
        Failed,   // a file could not be written; text names it and the reason
    };
    Kind kind = Kind::Done;
    std::string text;

    static Outcome done(std::string text = {}) { return {Kind::Done, std::move(text)}; }
    static Outcome kept() { return {Kind::Kept, {}}; }
    static Outcome nothing(std::string why) { return {Kind::Nothing, std::move(why)}; }
    static Outcome refused(std::string why) { return {Kind::Refused, std::move(why)}; }
    static Outcome failed(std::string why) { return {Kind::Failed, std::move(why)}; }

    bool carriedOut() const { return kind == Kind::Done; }
};
