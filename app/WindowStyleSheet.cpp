/*
 * Joins the style rules from the resources with fixed font rules; these come last, so they win
 * over equally specific earlier ones.
 */
#include "app/WindowStyleSheet.h"

#include <QFile>

namespace {

const char* const FontStyleSheet =
    "QLabel, QPushButton, QListView, QTabBar, QCheckBox, QScrollBar { font-family: \"Calibri\";font-size: 16px;}"
    "QLabel[listLabel=true] { font-size: 18px;}";

} // namespace

QString WindowStyleSheet()
{
    QFile file(":/res/styles.qss");
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll()) + FontStyleSheet;
}
