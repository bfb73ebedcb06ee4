// Qt helpers shared inside the toolkit layer only.
#pragma once

#include <QFont>
#include <QString>

#include <string>

inline QString toQString(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The font of a font-table entry; false when the index has no entry.
bool WSGFfontOfTableEntry(long index, QFont& font);
