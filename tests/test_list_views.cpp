#include "support/TestEnvironment.h"

#include "lists/InstalledAppsWidget.h"
#include "lists/StarDelegate.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

LocalAppModel Installed(const QString& id, const QString& name, const QUrl& exeUrl = QUrl())
{
    LocalAppModel app;
    app.appId = id;
    app.appName = name;
    app.family = "DAT";
    app.exeUrl = exeUrl;
    return app;
}

// The main installed list as the window sets it up: stars on, shown on the offscreen screen.
struct StarredList
{
    explicit StarredList(std::vector<LocalAppModel>&& apps)
        : widget(std::move(apps), nullptr)
        , delegate(&widget)
    {
        widget.setItemDelegate(&delegate);
        widget.resize(320, 240);
        widget.show();
    }

    QRect RowRect(int row) const { return widget.visualRect(widget.model()->index(row, 0)); }
    bool Favourite(int row) const { return widget.model()->index(row, 0).data(FavoriteRole).toBool(); }

    InstalledAppsWidget widget;
    StarDelegate delegate;
};

// A program that appends its argument count and arguments to a marker file, one line per start.
// The folder name holds a blank so that the path must reach the system as one program name.
struct MarkerProgram
{
    MarkerProgram()
    {
        QDir(dir.path()).mkpath("mod dir");
        path = dir.filePath("mod dir/run module.sh");
        marker = dir.filePath("mod dir/started.txt");
        QFile script(path);
        script.open(QIODevice::WriteOnly);
        script.write(QString("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$*\" >> '%1'\n").arg(marker).toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QByteArray Starts() const
    {
        QFile file(marker);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString path;
    QString marker;
};

} // namespace

class ListViewsTest : public QObject
{
    Q_OBJECT

private slots:
    void starDrawnAtTopRight_data();
    void starDrawnAtTopRight();
    void starToggles_data();
    void starToggles();
    void doubleClickStartsOnceWithoutArguments();
    void doubleClickOnStarStartsAndTogglesTwice();
    void appAtFollowsSortAndFilter();
};

void ListViewsTest::starDrawnAtTopRight_data()
{
    QTest::addColumn<bool>("favourite");
    QTest::addColumn<QRect>("row");

    QTest::newRow("favourite") << true << QRect(10, 5, 200, 24);
    QTest::newRow("plain") << false << QRect(10, 5, 200, 24);
    QTest::newRow("odd height") << true << QRect(0, 40, 150, 33);
}

void ListViewsTest::starDrawnAtTopRight()
{
    QFETCH(bool, favourite);
    QFETCH(QRect, row);

    LocalAppModel app = Installed("a", QString());
    app.isFavorite = favourite;
    InstalledAppsModel model({app}, nullptr);
    StarDelegate delegate(nullptr);

    QImage canvas(row.right() + 10, row.bottom() + 10, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QStyleOptionViewItem option;
    option.rect = row;
    option.state = QStyle::State_Enabled;
    {
        QPainter painter(&canvas);
        delegate.paint(&painter, option, model.index(0, 0));
    }

    const QImage star = QPixmap(favourite ? ":/res/star_on.png" : ":/res/star_off.png")
                            .scaledToHeight(row.height(), Qt::SmoothTransformation)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(star.size(), QSize(row.height(), row.height()));
    QCOMPARE(canvas.copy(row.right() - row.height(), row.top(), row.height(), row.height()), star);
    // The other star image would have left different pixels.
    const QImage other = QPixmap(favourite ? ":/res/star_off.png" : ":/res/star_on.png")
                             .scaledToHeight(row.height(), Qt::SmoothTransformation)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY(other != star);
}

void ListViewsTest::starToggles_data()
{
    QTest::addColumn<int>("buttonNumber");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("toggled");

    QTest::newRow("left, bottom-right corner") << int(Qt::LeftButton) << "corner" << true;
    QTest::newRow("right, left edge of the square") << int(Qt::RightButton) << "edge" << true;
    QTest::newRow("middle, left edge of the square") << int(Qt::MiddleButton) << "edge" << true;
    QTest::newRow("left, one pixel left of the square") << int(Qt::LeftButton) << "outside" << false;
    QTest::newRow("right, one pixel left of the square") << int(Qt::RightButton) << "outside" << false;
}

void ListViewsTest::starToggles()
{
    QFETCH(int, buttonNumber);
    const auto button = static_cast<Qt::MouseButton>(buttonNumber);
    QFETCH(QString, where);
    QFETCH(bool, toggled);

    StarredList list({Installed("b", "Бета"), Installed("a", "Альфа")});
    QVERIFY(QTest::qWaitForWindowExposed(&list.widget));
    const QRect row = list.RowRect(1);
    QVERIFY(row.height() > 2);
    const int squareLeft = row.right() - row.height();
    const QPoint position = where == "corner" ? row.bottomRight()
                            : where == "edge" ? QPoint(squareLeft, row.center().y())
                                              : QPoint(squareLeft - 1, row.center().y());
    QTest::mouseClick(list.widget.viewport(), button, {}, position);

    QCOMPARE(list.Favourite(1), toggled);
    QVERIFY(!list.Favourite(0));
    QCOMPARE(list.widget.AppAt(list.widget.model()->index(1, 0)).isFavorite, toggled);

    QTest::mouseClick(list.widget.viewport(), button, {}, position);
    QVERIFY(!list.Favourite(1));
}

void ListViewsTest::doubleClickStartsOnceWithoutArguments()
{
    MarkerProgram program;
    StarredList list({Installed("z", "Зета"), Installed("m", "Модуль", QUrl::fromLocalFile(program.path))});
    QVERIFY(QTest::qWaitForWindowExposed(&list.widget));

    const QPoint text = list.RowRect(1).topLeft() + QPoint(5, 3);
    QTest::mouseClick(list.widget.viewport(), Qt::LeftButton, {}, text);
    QCOMPARE(list.widget.currentIndex().row(), 1);
    QTest::mouseDClick(list.widget.viewport(), Qt::LeftButton, {}, text);

    QTRY_COMPARE(program.Starts(), QByteArray("0|\n"));
    QVERIFY(!list.Favourite(1));
    // A second start, from the single click or from the double-click, would show up by now.
    QTest::qWait(300);
    QCOMPARE(program.Starts(), QByteArray("0|\n"));
}

void ListViewsTest::doubleClickOnStarStartsAndTogglesTwice()
{
    MarkerProgram program;
    StarredList list({Installed("m", "Модуль", QUrl::fromLocalFile(program.path))});
    QVERIFY(QTest::qWaitForWindowExposed(&list.widget));

    // The first click's release toggles on, the double-click event starts and toggles back.
    const QPoint star = list.RowRect(0).bottomRight();
    QTest::mouseClick(list.widget.viewport(), Qt::LeftButton, {}, star);
    QVERIFY(list.Favourite(0));
    QTest::mouseDClick(list.widget.viewport(), Qt::LeftButton, {}, star);
    QVERIFY(!list.Favourite(0));
    QTRY_COMPARE(program.Starts(), QByteArray("0|\n"));

    QTest::qWait(300);
    QCOMPARE(program.Starts(), QByteArray("0|\n"));
}

void ListViewsTest::appAtFollowsSortAndFilter()
{
    InstalledAppsWidget widget({Installed("d", "Delta"), Installed("b", "Beta"), Installed("c", "Gamma"),
                                Installed("a", "Alpha")},
                               nullptr);
    const ListCategoryFilter<LocalAppModel> some({"a", "c", "d"}, "Некоторые");
    widget.SetFilter(&some);

    QCOMPARE(widget.model()->rowCount(), 3);
    QCOMPARE(widget.AppAt(widget.model()->index(0, 0)).appId, QString("a"));
    QCOMPARE(widget.AppAt(widget.model()->index(1, 0)).appId, QString("d"));
    QCOMPARE(widget.AppAt(widget.model()->index(2, 0)).appId, QString("c"));
    // Apps() stays in model order.
    QCOMPARE(widget.Apps().front().appId, QString("d"));

    widget.SetApps({Installed("c", "Ceta"), Installed("x", "Xi"), Installed("a", "Zeta")});
    QCOMPARE(widget.model()->rowCount(), 2);
    QCOMPARE(widget.AppAt(widget.model()->index(0, 0)).appId, QString("c"));
    QCOMPARE(widget.AppAt(widget.model()->index(1, 0)).appId, QString("a"));

    widget.SetApps({});
    QCOMPARE(widget.model()->rowCount(), 0);
    QVERIFY(widget.Apps().empty());
}

PARVEL_TEST_MAIN(ListViewsTest)
#include "test_list_views.moc"
