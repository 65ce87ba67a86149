#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Records what QDesktopServices would have opened, per scheme, while it lives.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    explicit UrlCatcher(const QStringList& schemes);
    ~UrlCatcher() override;

    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url);

private:
    QStringList schemes;
};
