#pragma once
// Feedback on server replies, and the writing of a sign-in reply's outlet
// record into the settings. Holds nothing; the endpoint libraries share one
// instance, and any other instance behaves the same.

#include "apis/screen_feedback.h"
#include "model/login_records.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

class ApiResponse {
public:
    // `text` as a toast in the message area of `messenger` when given, else
    // of `context`. Looks at no reply code.
    void showMsg(QWidget *context, const QString &text, QWidget *messenger = nullptr) const;

    // The no-network dialog. Its "try again" closes it, then runs `retry`,
    // whose result is handed back; nothing when the dialog was dismissed.
    template <typename T>
    QCoro::Task<std::optional<T>> showNoInternet(QWidget *context, std::function<QCoro::Task<T>()> retry) const
    {
        const bool again = co_await ScreenFeedback::current().noInternetDialog(context);
        if (!again || !retry) co_return std::nullopt;
        co_return co_await retry();
    }
    // The same with an action that yields nothing; true when it ran.
    QCoro::Task<bool> showNoInternet(QWidget *context, std::function<void()> retry) const;

    // Writes the outlet record into the settings, one setting after another,
    // under the progress dialog. A failing write ends it with that failure
    // (the writes before it stay) after closing the progress dialog.
    QCoro::Task<void> saveRest(QWidget *context, Restaurant restaurant) const;
    // The writes themselves, without the dialog.
    static void writeRestaurant(const Restaurant &r);
};
