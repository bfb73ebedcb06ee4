// The window's keys: one table of key and handler, installed on the built main window.
#pragma once

class QWidget;

void installKeys(QWidget* window);
