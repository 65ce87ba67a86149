#pragma once

#include <QString>

// The main window's style sheet: the resource's rules followed by the font rules.
QString WindowStyleSheet();
