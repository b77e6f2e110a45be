#pragma once
// Records what server calls would show, and answers the no-network dialog
// with scripted choices (true = "try again"; dismissed when none is left).
// Installs itself while it lives.

#include "apis/screen_feedback.h"

#include <QString>
#include <deque>
#include <vector>

class RecordingFeedback final : public ScreenFeedback {
public:
    struct Event {
        QString what; // "progress", "hide", "toast", "no_internet"
        QString text; // the toast's text
        QWidget *widget = nullptr;
    };

    RecordingFeedback() { ScreenFeedback::install(this); }
    ~RecordingFeedback() override { ScreenFeedback::install(nullptr); }

    void showProgress(QWidget *context) override { events.push_back({"progress", {}, context}); }
    void hideProgress() override { events.push_back({"hide", {}, nullptr}); }
    void showToast(QWidget *messenger, const QString &text) override { events.push_back({"toast", text, messenger}); }
    QCoro::Task<bool> noInternetDialog(QWidget *context) override
    {
        events.push_back({"no_internet", {}, context});
        bool retry = false;
        if (!answers.empty()) {
            retry = answers.front();
            answers.pop_front();
        }
        co_return retry;
    }

    // The kinds of event in order, e.g. {"progress", "hide", "toast"}.
    std::vector<QString> kinds() const
    {
        std::vector<QString> k;
        for (const auto &e : events) k.push_back(e.what);
        return k;
    }
    std::vector<QString> toasts() const
    {
        std::vector<QString> t;
        for (const auto &e : events)
            if (e.what == "toast") t.push_back(e.text);
        return t;
    }

    std::vector<Event> events;
    std::deque<bool> answers;
};
