#pragma once
// Waiting for an answer that should change nothing: true once every request
// the client sent has had its answer taken in (the coroutine that awaited it
// has run on), so a test can then check that the screen kept what it showed.

#include "apis/api_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace testenv {

inline bool networkIdle()
{
    for (QNetworkReply *r : api::network().findChildren<QNetworkReply *>())
        if (r->isRunning()) return false;
    return true;
}

} // namespace testenv
