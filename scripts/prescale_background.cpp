// Scales a background picture to one window height exactly as the window would at run time,
// so the ready-made copy can stand in for the scaling. Usage: prescale_background IN HEIGHT OUT
#include <QImage>
#include <QString>

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 2;
    const QImage scaled =
        QImage(QString::fromLocal8Bit(argv[1])).scaledToHeight(QString(argv[2]).toInt(), Qt::SmoothTransformation);
    return !scaled.isNull() && scaled.save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
