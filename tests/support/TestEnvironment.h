#pragma once

#include <QTemporaryDir>
#include <QtTest>

// Points HOME and every XDG folder at a fresh temporary directory, so a test never reads
// or writes the real user's settings, cache, autostart entries or machine registry files.
class TestEnvironment
{
public:
    TestEnvironment();
    QString Root() const { return dir.path(); }

private:
    QTemporaryDir dir;
};

// Like QTEST_MAIN, but the temporary environment is in place before the application object exists.
#define PARVEL_TEST_MAIN(TestClass)              \
    int main(int argc, char** argv)              \
    {                                            \
        TestEnvironment environment;             \
        QApplication app(argc, argv);            \
        app.setAttribute(Qt::AA_Use96Dpi, true); \
        TestClass test;                          \
        QTEST_SET_MAIN_SOURCE_PATH               \
        return QTest::qExec(&test, argc, argv);  \
    }
