#pragma once
// One running main window per user session (Linux: a local server named
// after the program in the abstract socket namespace, which the kernel frees
// when the process ends; Windows: the named kernel event, machine-wide).

#include <QString>

#include <memory>

class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Takes the instance for this process; false when another one holds it
    // (or it cannot be taken). The claim lasts until the process ends.
    bool claim();

    // The name the claim is made under.
    static QString name();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
