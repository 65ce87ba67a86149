#pragma once

#include <QString>

// Bounds, far above any real catalog, on what the window makes of a catalog: every tab, button and
// character costs layout time and memory, so a catalog past them has its excess ignored or cut.
constexpr int MaxCategoryTabs = 100; // per tab bar
constexpr int MaxLinkButtons = 20;
constexpr int MaxVisibleTextLength = 1000; // characters (UTF-16 code units) of a header, a tab, a button, a name
constexpr int MaxCopyrightLines = 4;

// The text cut to MaxVisibleTextLength, never between the halves of a surrogate pair.
QString VisibleText(QString text);
// The text cut as VisibleText does, in at most `maxLines` lines: the line breaks past those ("\n"
// and U+2028, where a label breaks a line) become spaces.
QString VisibleLines(QString text, int maxLines);
