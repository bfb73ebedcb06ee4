// Ways out that do not come through the window's own close: SIGTERM and SIGINT, and the window
// system destroying the main window from outside. Each leaves every event loop (the nested ones a
// waiting command runs too), so the program ends as after the last window closed: sound stopped,
// status 0.
#pragma once

class QWidget;

// Once, after the application has started.
void WSGFquitOnSignals();

// The program ends when the window system destroys window (closing it as usual asks first; this
// cannot be asked).
void WSGFquitWhenDestroyed(QWidget* window);

// True once a signal or the window's destruction asked the program to end.
bool WSGFquitRequested();
