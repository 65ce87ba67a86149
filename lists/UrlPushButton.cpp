/*
 * Hands the button's stored URL to OpenWebPage on each click, so schemes other than http and https
 * do nothing.
 */
#include "lists/UrlPushButton.h"

#include "lists/WebPage.h"

#include <utility>

UrlPushButton::UrlPushButton(const QString& text, QUrl url, QWidget* parent)
    : QPushButton(text, parent)
    , url(std::move(url))
{
    connect(this, &QPushButton::clicked, this, &UrlPushButton::OpenUrl);
}

void UrlPushButton::OpenUrl()
{
    OpenWebPage(url);
}
