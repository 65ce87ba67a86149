#pragma once

#include <QPushButton>
#include <QString>
#include <QUrl>

// A header link button that opens its web page when clicked.
class UrlPushButton : public QPushButton
{
    Q_OBJECT

public:
    UrlPushButton(const QString& text, QUrl url, QWidget* parent = nullptr);

private slots:
    void OpenUrl();

private:
    QUrl url;
};
