// Each awaited call here holds one temporary that GCC 12 breaks; the check
// must name every one (its own test runs it on this file).
QCoro::Task<void> samples(QString catId, bool out, QPointer<QWidget> self)
{
    co_await send([self] { return self; });
    co_await send(out ? QStringLiteral("dr") : catId);
    co_await send(Options{catId, 1});
    // co_await send(commented ? out : catId);
    co_await send([](bool b) { return b ? 1 : 0; }, catId);
    co_await send(QStringLiteral("a ? b : c"), Options{});
}
