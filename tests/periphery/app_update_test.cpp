// The application update against a loopback download server: a test
// installer signed on the fly with a self-signed certificate (openssl and
// osslsigncode), checked by the real signature check, started by a stub.

#include "periphery_fixture.h"

#include "platform/installer_check.h"
#include "platform/installer_launcher.h"
#include "screens/home/update_app_screen.h"
#include "services/app_update.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <variant>

namespace {

// A minimal 32-bit Windows executable: headers, one section, a payload.
QByteArray peImage(const QByteArray &payload)
{
    // The image is 0x400 bytes long: the headers take the first 0x200 and the raw data of the
    // single section takes the rest. Whatever is not written below stays zero.
    QByteArray f(0x400, '\0');
    // Both helpers write little-endian straight into the buffer and check no bounds, so the offset
    // plus the width of the value must stay within 0x400.
    auto put16 = [&f](int at, quint16 v) { qToLittleEndian(v, f.data() + at); };
    auto put32 = [&f](int at, quint32 v) { qToLittleEndian(v, f.data() + at); };
    f[0] = 'M';
    f[1] = 'Z';
    // The field at 0x3C of the DOS header holds the offset of the PE signature. 0x40 places it
    // directly behind the 64-byte DOS header.
    put32(0x3C, 0x40);
    // The length is given because the literal holds zero bytes. Taken as a C string it would end
    // after "PE", and replacing four bytes by two would move everything behind it.
    f.replace(0x40, 4, QByteArray("PE\0\0", 4));
    // The COFF header follows the four signature bytes: 0x40 + 4 = 0x44.
    const int coff = 0x44;
    put16(coff, 0x14c); // i386
    put16(coff + 2, 1);  // one section
    // Size of the optional header: 96 bytes of fixed PE32 fields and 16 data directories of 8
    // bytes, 96 + 128 = 224. It must agree with the step from opt to sect below, or a reader looks
    // for the section table in the wrong place.
    put16(coff + 16, 224);
    put16(coff + 18, 0x0102);
    // The COFF header is 20 bytes long, so the optional header starts at 0x44 + 20 = 0x58.
    const int opt = coff + 20;
    put16(opt, 0x10b); // PE32
    put32(opt + 4, 0x200);
    put32(opt + 16, 0x1000); // entry point
    put32(opt + 20, 0x1000);
    put32(opt + 24, 0x2000);
    put32(opt + 28, 0x400000); // image base
    put32(opt + 32, 0x1000);   // section alignment
    put32(opt + 36, 0x200);    // file alignment
    put16(opt + 40, 4);
    put16(opt + 48, 4);
    put32(opt + 56, 0x2000); // size of image
    put32(opt + 60, 0x200);  // size of headers
    put16(opt + 68, 2);      // GUI subsystem
    put32(opt + 72, 0x100000);
    put32(opt + 76, 0x1000);
    put32(opt + 80, 0x100000);
    put32(opt + 84, 0x1000);
    // The 16 directories stay zero. One of them is the entry through which a signed program points
    // to its certificate table, so the image counts as unsigned until the signing tool fills it
    // in.
    put32(opt + 92, 16); // data directories
    // The section table starts at 0x58 + 224 = 0x138. Its single entry of 40 bytes ends at 0x160,
    // well inside the 0x200 bytes declared for the headers.
    const int sect = opt + 224;
    f.replace(sect, 5, ".text");
    put32(sect + 8, 0x1000);
    put32(sect + 12, 0x1000);
    // Raw size and raw offset are both 0x200, so the section is the second half of the file. It is
    // mapped at 0x1000, which makes the first payload byte the entry point as well.
    put32(sect + 16, 0x200);
    put32(sect + 20, 0x200);
    put32(sect + 36, 0x60000020);
    // The replaced length and the inserted length are both capped at 0x200 and therefore equal, so
    // the file keeps its 0x400 bytes. A shorter payload leaves zeros behind it, a longer one is
    // cut.
    f.replace(0x200, std::min<qsizetype>(payload.size(), 0x200), payload.left(0x200));
    return f;
}

// The code stays -1 when a program could not be started or did not finish in time, so a comparison
// with 0 covers these cases together with an ordinary failure.
struct Tool {
    int code = -1;
    QString output;
};

Tool runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    // Error output is merged into standard output, so the text shown with a failed expectation
    // holds the tool's own message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Tool t;
    // Allows 10 s for the start and 60 s for the run. On a timeout the result is returned with
    // code -1 and no output, and the QProcess destructor kills a program that is still running.
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) return t;
    t.code = p.exitCode();
    t.output = QString::fromLocal8Bit(p.readAll());
    return t;
}

// A self-signed code-signing certificate made for this test; its key stays
// in the test's own temporary folder.
bool makeCertificate(const QString &dir, const QString &name)
{
    // The files are named <name>.key and <name>.pem, the names sign() builds from its cert
    // argument. With -nodes the key is stored without a passphrase, so no tool stops to ask for
    // one. The subject is the same for every name; certificates made here differ in their keys,
    // not in the publisher they claim.
    const Tool t = runTool("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "/" + name + ".key",
                                       "-out", dir + "/" + name + ".pem", "-days", "2", "-subj",
                                       "/CN=VelnaPOS Test Publisher", "-addext", "extendedKeyUsage=codeSigning",
                                       "-addext", "keyUsage=digitalSignature"});
    // An expectation only records the failure with the tool's output; the returned bool lets the
    // caller stop the test with an ASSERT.
    EXPECT_EQ(t.code, 0) << t.output.toStdString();
    return t.code == 0;
}

// Writes the bytes to a file, has osslsigncode sign it with the key made by makeCertificate()
// under the same name, and returns the signed file's content. A failed step is recorded as a test
// failure and the function still returns what it could read, possibly nothing.
QByteArray sign(const QString &dir, const QString &cert, const QByteArray &unsignedExe)
{
    // Opening for writing truncates, so the same unsigned.exe serves one call after another.
    QFile in(dir + "/unsigned.exe");
    EXPECT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(unsignedExe);
    // Closing flushes the buffered bytes to disk; the signing tool is another process and would
    // otherwise read a short file.
    in.close();
    const QString out = dir + "/signed-" + cert + ".exe";
    // Removes the result of an earlier call with the same certificate, so the bytes read at the
    // end can come from this run alone.
    QFile::remove(out);
    const Tool t = runTool("osslsigncode", {"sign", "-certs", dir + "/" + cert + ".pem", "-key", dir + "/" + cert + ".key",
                                            "-n", "VelnaPOS Retail", "-in", dir + "/unsigned.exe", "-out", out});
    EXPECT_EQ(t.code, 0) << t.output.toStdString();
    QFile f(out);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Stands in for the real launcher from construction to destruction and records what it is asked to
// do, so no installer runs and the test process is not ended. The constructor installs it and the
// destructor installs nullptr, so no pointer to a destroyed object stays behind.
class RecordingInstallerLauncher final : public InstallerLauncher {
public:
    RecordingInstallerLauncher() { InstallerLauncher::install(this); }
    ~RecordingInstallerLauncher() override { InstallerLauncher::install(nullptr); }
    std::variant<qint64, QString> startDetached(const QString &path) override
    {
        // The path is recorded before the outcome is chosen, so the list also holds starts that
        // are then reported as failed.
        started.append(path);
        // The size is taken at the moment of the start, which shows whether the file was
        // completely written by then. -1 means there was no file at the path.
        startedBytes = QFile::exists(path) ? QFileInfo(path).size() : -1;
        // A non-empty failWith is returned as the QString alternative of the variant, which stands
        // for a failed start; the qint64 alternative stands for a started process.
        if (!failWith.isEmpty()) return failWith;
        return qint64(4242);
    }
    void quit(int code) override { quits.push_back(code); }

    QStringList started;
    qint64 startedBytes = -1;
    QString failWith;
    std::vector<int> quits;
};

// A clock that moves 50 ms on at every reading.
class SteppingClock final : public Clock {
public:
    // Time depends on the number of readings and not on the speed of the machine: the first
    // reading gives 10:00:00.050, the second 10:00:00.100. A reader that waits for 120 ms to pass
    // therefore sees it at the third reading after its last one, at 150 ms.
    QDateTime now() const override
    {
        m_now = m_now.addMSecs(50);
        return m_now;
    }
    // Waits in real time: the 30 s reply limit never runs out in a test.
    QCoro::Task<void> delay(std::chrono::milliseconds ms) override { co_await m_real.delay(ms); }

private:
    SystemClock m_real;
    // Mutable because now() is const and still has to move the time on.
    mutable QDateTime m_now{QDate(2026, 1, 1), QTime(10, 0)};
};

// A download server on 127.0.0.1 that says what the fake outlet server
// does not: a reply without a content length (the body ends when the
// connection closes), or one that sends a part of its body and then waits.
class RawDownload : public QObject {
public:
    // A sendFirst of at least the body's size sends everything and closes the connection. A
    // smaller one sends that many bytes and leaves the connection open, so the client keeps
    // waiting for the rest.
    RawDownload(QByteArray body, bool withLength, qsizetype sendFirst)
        : m_body(std::move(body)), m_withLength(withLength), m_sendFirst(sendFirst)
    {
        // No port is given, so the system picks a free one and url() reads it back from the
        // server. Parallel test runs do not collide.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied in a loop.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/velnapos_setup.exe").arg(m_server.serverPort())); }

private:
    void answer(QTcpSocket *s)
    {
        // A request may arrive in pieces, so the bytes are gathered until the blank line that ends
        // the headers. The buffer and the answered flag belong to the object and not to the
        // socket: one RawDownload answers one request, and later ones get no reply.
        m_request += s->readAll();
        if (!m_request.contains("\r\n\r\n") || m_answered) return;
        m_answered = true;
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
        // The length announced is that of the whole body even when less is sent, which is what
        // makes a partly sent download look unfinished to the client.
        if (m_withLength) head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
        s->write(head + "\r\n");
        // left() returns the whole body when the count exceeds its size, so the largest qsizetype
        // can be passed to mean everything.
        s->write(m_body.left(m_sendFirst));
        // disconnectFromHost() closes after the pending bytes are written. In a reply without a
        // Content-Length this close is what marks the end of the body.
        if (m_sendFirst >= m_body.size()) s->disconnectFromHost();
    }
    QTcpServer m_server;
    QByteArray m_body;
    bool m_withLength;
    qsizetype m_sendFirst;
    QByteArray m_request;
    bool m_answered = false;
};

TEST(AppUpdaterRules, VersionsAndTexts)
{
    // Pairs the version text as the server offers it with the text that must be left after
    // cleaning.
    struct Clean {
        QString offered, kept;
    };
    // Letters, digits, dots, hyphens and underscores stay; slashes, backslashes, spaces, quotes
    // and the invisible direction mark U+202E go. "2.0.0/../../evil" loses three slashes and keeps
    // its dots, giving "2.0.0....evil", which without a separator can no longer lead out of a
    // folder.
    for (const Clean &c : std::vector<Clean>{{"0.0.2", "0.0.2"},
                                             {"1.4.0-beta_2", "1.4.0-beta_2"},
                                             {"2.0.0/../../evil", "2.0.0....evil"},
                                             {"..\\..\\Windows\\System32\\x", "....WindowsSystem32x"},
                                             {"3.1 \"; rm -rf /", "3.1rm-rf"},
                                             {QString::fromUtf8("0.1\u202E.2"), "0.1.2"},
                                             {"", ""}})
        EXPECT_EQ(AppUpdater::cleanVersion(c.offered), c.kept) << c.offered.toStdString();

    struct Offer {
        const char *offered, *running;
        bool ok;
    };
    // Parts are compared as numbers: 0.0.10 beats 0.0.9, though as text "10" sorts before "9". A
    // version with fewer parts can still be newer (1.0 over 0.9.9), the same version may be
    // installed again, and text without a number or an empty text is refused.
    for (const Offer &o : std::vector<Offer>{{"0.0.2", "0.0.1", true},
                                             {"0.0.10", "0.0.9", true},
                                             {"1.0", "0.9.9", true},
                                             {"0.0.1", "0.0.1", true},
                                             {"0.0.0", "0.0.1", false},
                                             {"0.0.1", "0.1.0", false},
                                             {"abc", "0.0.1", false},
                                             {"", "0.0.1", false}})
        EXPECT_EQ(AppUpdater::isOfferable(o.offered, o.running), o.ok) << o.offered << " over " << o.running;

    // A megabyte is 1024 * 1024 bytes here, shown with one decimal.
    EXPECT_EQ(AppUpdater::progressText(150LL * 1024 * 1024, 300LL * 1024 * 1024),
              QString::fromUtf8("Downloading\u2026 150.0 MB / 300.0 MB"));
    // A total of 0 means the size is unknown, and the second figure is left out: 5 MB and 512 KB
    // give 5.5 MB.
    EXPECT_EQ(AppUpdater::progressText(5 * 1024 * 1024 + 512 * 1024, 0), QString::fromUtf8("Downloading\u2026 5.5 MB"));
}

class AppUpdate : public PeripheryTest {
protected:
    // Each test starts with a correctly signed installer on the server and its certificate pinned
    // through the environment. A test for a failure then changes just the one thing it is about.
    void SetUp() override
    {
        PeripheryTest::SetUp();
        // Time stands still unless a test advances it, which lets the 800 ms and 30 s limits be
        // checked to the millisecond.
        clock.setAutoAdvance(false);
        dir = testenv::dataDir() + "/signing";
        tempDir = testenv::dataDir() + "/tmp";
        QDir().mkpath(dir);
        QDir().mkpath(tempDir);
        ASSERT_FALSE(QStandardPaths::findExecutable("osslsigncode").isEmpty()) << "scripts/install-deps installs it";
        ASSERT_TRUE(makeCertificate(dir, "publisher"));
        // Whether the variable was set is kept apart from its value, because qgetenv() returns an
        // empty array both for an unset and for an empty variable.
        hadCert = qEnvironmentVariableIsSet("VELNAPOS_UPDATE_CERT");
        oldCert = qgetenv("VELNAPOS_UPDATE_CERT");
        qputenv("VELNAPOS_UPDATE_CERT", (dir + "/publisher.pem").toUtf8());
        // The payload is 24 + 300 = 324 bytes and fills the file from 0x200 to 0x343. The
        // tampering test relies on offset 0x210 lying inside it.
        installer = peImage("VelnaPOS test installer " + QByteArray(300, 'x'));
        signedInstaller = sign(dir, "publisher", installer);
        server.setReply("velnapos_setup.exe", Reply::raw(signedInstaller, 200, "application/octet-stream"));
    }
    void TearDown() override
    {
        if (hadCert) qputenv("VELNAPOS_UPDATE_CERT", oldCert);
        else qunsetenv("VELNAPOS_UPDATE_CERT");
        PeripheryTest::TearDown();
    }
    // Points the updater at the fake server and at this test's own temporary folder. The running
    // version is fixed at 0.0.1, so the offers in the tests compare the same way whatever version
    // is being built.
    AppUpdater::Config config()
    {
        AppUpdater::Config c;
        c.installerUrl = QUrl(server.baseUrl() + "dashboard/velnapos_setup.exe");
        c.tempDir = tempDir;
        c.runningVersion = "0.0.1";
        return c;
    }
    // Shows a new screen and makes it the one that button(), label() and finished() look at.
    // Screens opened earlier in the same test are not removed here, so a lookup has to start from
    // this pointer and not from the window.
    UpdateAppScreen *open(const QString &version)
    {
        auto page = std::make_unique<UpdateAppScreen>(version, config());
        screen = page.get();
        nav.addWidget(page.release());
        nav.setCurrentWidget(screen);
        QCoreApplication::processEvents();
        return screen;
    }
    // Returns null when the screen has no such button at the moment; several tests use that to
    // tell which stage is shown.
    QPushButton *button(const char *name) { return screen->findChild<QPushButton *>(name); }
    QString label(const char *name)
    {
        // A missing label gives the text "none", so a comparison fails with a readable message
        // instead of a null access.
        auto *l = screen->findChild<QLabel *>(name);
        return l ? l->text() : QString("none");
    }
    // Waits up to 20 s for either end of an update, so a test that expects one outcome does not
    // hang on the other. The caller has to check which of the two it was.
    bool finished()
    {
        return testenv::waitUntil([this] {
            const UpdateStage st = screen->updater().stage();
            return st == UpdateStage::Error || st == UpdateStage::Done;
        }, 20000);
    }

    QString dir, tempDir;
    QByteArray installer, signedInstaller;
    bool hadCert = false;
    QByteArray oldCert;
    RecordingInstallerLauncher launcher;
    // Not owned: the page was handed over to nav in open(). A test that deletes the page must
    // clear this pointer.
    UpdateAppScreen *screen = nullptr;
};

TEST_F(AppUpdate, ASignedInstallerIsStartedAndTheProgramEnds)
{
    open("0.0.2");
    EXPECT_EQ(screen->findChild<QWidget *>("currentPill")->findChild<QLabel *>("value")->text(), "0.0.1");
    EXPECT_EQ(screen->findChild<QWidget *>("newPill")->findChild<QLabel *>("value")->text(), "0.0.2");
    EXPECT_EQ(label("status"), "Ready to download");
    EXPECT_EQ(shownText(button("download")), "DOWNLOAD & UPDATE");
    shoot(&window, "update_idle");
    QTest::mouseClick(button("download"), Qt::LeftButton);
    // An error ends the wait as well, so a refused installer shows its reason at once in the
    // assertion below instead of running into the timeout.
    ASSERT_TRUE(testenv::waitUntil([&] { return !launcher.started.isEmpty() || screen->updater().stage() == UpdateStage::Error; }, 20000));
    AppUpdater &u = screen->updater();
    ASSERT_EQ(u.stage(), UpdateStage::Done) << u.errorText().value_or("").toStdString();
    const QString expected = QDir::toNativeSeparators(tempDir + "/velnapos_win_0.0.2.exe");
    EXPECT_EQ(launcher.started, QStringList{expected});
    // The size seen at the start equals the signed file, so the download was fully written out
    // before the launcher was called.
    EXPECT_EQ(launcher.startedBytes, signedInstaller.size());
    EXPECT_EQ(u.statusText(), QString::fromUtf8("Installer launched. Closing app\u2026"));
    ASSERT_TRUE(testenv::waitUntil([&] { return button("download") && !button("download")->isEnabled(); }));
    shoot(&window, "update_done");
    // The program ends 800 ms later, with exit code 0.
    EXPECT_TRUE(launcher.quits.empty());
    // 799 ms must not be enough and one more must be, which pins the delay at exactly 800 ms.
    clock.advance(std::chrono::milliseconds(799));
    QCoreApplication::processEvents();
    EXPECT_TRUE(launcher.quits.empty());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testenv::waitUntil([&] { return !launcher.quits.empty(); }));
    EXPECT_EQ(launcher.quits, std::vector<int>{0});
    const auto get = server.requestsTo("velnapos_setup.exe");
    // A single GET: the installer is fetched once, with no request ahead of it to ask for its
    // size.
    ASSERT_EQ(get.size(), 1u);
    EXPECT_EQ(get[0].method, "GET");
}

TEST_F(AppUpdate, AnInstallerThatIsNotThePublishersIsRemovedAndNotStarted)
{
    // This certificate carries the same subject as the publisher's, because makeCertificate() uses
    // a fixed one. A check that compared names would accept it; the case passes only if the
    // certificate itself is compared.
    ASSERT_TRUE(makeCertificate(dir, "stranger"));
    QByteArray tampered = signedInstaller;
    // Offset 0x210 is 16 bytes into the payload and turns the "s" of "installer" into "Y". The
    // headers and the signature stay intact, so only the signed digest can reveal the change.
    tampered[0x210] = 'Y';
    struct Case {
        const char *name;
        QByteArray body;
        const char *why; // after "the installer's signature is not the publisher's: "
    };
    for (const Case &c : std::vector<Case>{{"tampered after signing", tampered, "it was changed after it was signed"},
                                           {"unsigned", installer, "it is not signed"},
                                           {"signed by another key", sign(dir, "stranger", installer),
                                            "it is signed with another certificate"},
                                           {"not an executable", QByteArray("<html>captive portal</html>"),
                                            "it is not a Windows program"}}) {
        // Every body is served with status 200, so the transfer succeeds and the refusal must come
        // from the signature check.
        server.setReply("velnapos_setup.exe", Reply::raw(c.body, 200, "application/octet-stream"));
        open("0.0.2");
        QTest::mouseClick(button("download"), Qt::LeftButton);
        ASSERT_TRUE(finished()) << c.name;
        AppUpdater &u = screen->updater();
        EXPECT_EQ(u.stage(), UpdateStage::Error) << c.name;
        EXPECT_TRUE(u.errorText().value_or("").contains("not signed by the VelnaPOS publisher")) << c.name;
        // The reason says what was wrong, never the checking tool's count of signatures.
        EXPECT_TRUE(u.errorText().value_or("").contains(QString("(the installer's signature is not the publisher's: ") +
                                                        c.why + ")"))
            << c.name << ": " << u.errorText().value_or("").toStdString();
        EXPECT_FALSE(u.errorText().value_or("").contains("verified signatures")) << c.name;
        EXPECT_FALSE(QFile::exists(u.installerPath())) << c.name << ": the file is removed";
        // The list is not cleared between the cases, so this also shows that none of the earlier
        // ones was started late.
        EXPECT_TRUE(launcher.started.isEmpty()) << c.name;
        ASSERT_TRUE(testenv::waitUntil([&] { return button("download") != nullptr; }));
        EXPECT_EQ(shownText(button("download")), "RETRY");
        EXPECT_EQ(label("errorText"), u.errorText().value_or("")) << c.name;
    }
    shoot(&window, "update_refused");
}

TEST_F(AppUpdate, WithoutAPinnedCertificateNothingIsTrusted)
{
    // The installer on the server is still correctly signed, so the missing certificate file is
    // the only reason left for a refusal. TearDown() puts the variable back.
    qputenv("VELNAPOS_UPDATE_CERT", (dir + "/missing.pem").toUtf8());
    open("0.0.2");
    QTest::mouseClick(button("download"), Qt::LeftButton);
    ASSERT_TRUE(finished());
    EXPECT_EQ(screen->updater().stage(), UpdateStage::Error);
    EXPECT_TRUE(screen->updater().errorText().value_or("").contains("no publisher certificate"));
    EXPECT_TRUE(launcher.started.isEmpty());
}

TEST_F(AppUpdate, A404IsShownAndRetryStartsAgain)
{
    // A queued reply is used once and before the standing one. The first attempt gets the 404, the
    // retry gets the signed installer set in SetUp().
    server.queueReply("velnapos_setup.exe", Reply::html(404));
    open("0.0.2");
    QTest::mouseClick(button("download"), Qt::LeftButton);
    ASSERT_TRUE(finished());
    ASSERT_TRUE(testenv::waitUntil([&] { return button("download") != nullptr; }));
    EXPECT_EQ(screen->updater().errorText().value_or(""), "HTTP 404");
    EXPECT_EQ(label("status"), "Update failed");
    EXPECT_EQ(label("errorText"), "HTTP 404");
    EXPECT_EQ(screen->findChild<QLabel *>("stageIcon")->property("glyph").toString(), "error");
    EXPECT_EQ(shownText(button("download")), "RETRY");
    EXPECT_TRUE(button("download")->isEnabled());
    EXPECT_NE(button("later"), nullptr);
    shoot(&window, "update_404");

    // The retry runs on the same screen and updater, so it also shows that the error of the first
    // attempt is cleared and does not stay beside the Done stage.
    QTest::mouseClick(button("download"), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return !launcher.started.isEmpty(); }, 20000));
    EXPECT_EQ(screen->updater().stage(), UpdateStage::Done);
    EXPECT_FALSE(screen->updater().errorText());
}

TEST_F(AppUpdate, APathHostileVersionIsCleanedAndAnOlderOneRefused)
{
    // Dropping the four slashes leaves "9.9.9", six dots and "escaped" in one piece. The path
    // built from it is therefore a plain file name directly inside the temporary folder, which the
    // checks below confirm.
    open("9.9.9/../../../escaped");
    EXPECT_EQ(screen->findChild<QWidget *>("newPill")->findChild<QLabel *>("value")->text(), "9.9.9......escaped");
    const QString path = screen->updater().installerPath();
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(tempDir).absoluteFilePath());
    EXPECT_EQ(QFileInfo(path).fileName(), "velnapos_win_9.9.9......escaped.exe");
    QTest::mouseClick(button("download"), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return !launcher.started.isEmpty(); }, 20000));
    EXPECT_EQ(launcher.started, QStringList{path});
    EXPECT_FALSE(QFile::exists(testenv::dataDir() + "/escaped.exe"));

    // An older build is never installed over this one; nothing is fetched.
    launcher.started.clear();
    // Both records are emptied before the second screen, because the download just made would
    // otherwise hide whether the older version was fetched.
    server.clearRequests();
    open("0.0.0");
    QTest::mouseClick(button("download"), Qt::LeftButton);
    ASSERT_TRUE(finished());
    EXPECT_EQ(screen->updater().stage(), UpdateStage::Error);
    EXPECT_TRUE(screen->updater().errorText().value_or("").contains("older than the running version 0.0.1"));
    EXPECT_TRUE(server.requestsTo("velnapos_setup.exe").empty());
    EXPECT_TRUE(launcher.started.isEmpty());
}

TEST_F(AppUpdate, CancelWhileWaitingAndNoReplyInThirtySeconds)
{
    // The server takes the request and does not answer, which holds the update in its connecting
    // stage for as long as the test needs.
    server.setReply("velnapos_setup.exe", Reply::stalled());
    open("0.0.2");
    QTest::mouseClick(button("download"), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return button("cancel") != nullptr; }));
    EXPECT_EQ(screen->updater().statusText(), QString::fromUtf8("Connecting\u2026"));
    EXPECT_NE(screen->findChild<QWidget *>("progressBar"), nullptr) << "an indeterminate bar while downloading";
    EXPECT_EQ(screen->findChild<QWidget *>("percent"), nullptr);
    EXPECT_EQ(button("download"), nullptr);
    shoot(&window, "update_downloading");
    // A second start while downloading does nothing.
    screen->updater().start();
    ASSERT_TRUE(waitForRequests("velnapos_setup.exe", 1));
    QTest::mouseClick(button("cancel"), Qt::LeftButton);
    // Read straight after the click without waiting: a cancel takes effect at once, with its
    // stage, its text and the removal of the file.
    EXPECT_EQ(screen->updater().stage(), UpdateStage::Error);
    EXPECT_EQ(screen->updater().errorText().value_or(""), "Cancelled by user");
    EXPECT_FALSE(QFile::exists(screen->updater().installerPath()));
    EXPECT_EQ(server.requestsTo("velnapos_setup.exe").size(), 1u);

    // RETRY, and the server stays silent for 30 s.
    ASSERT_TRUE(testenv::waitUntil([&] { return button("download") != nullptr; }));
    QTest::mouseClick(button("download"), Qt::LeftButton);
    // Two requests in total, counting the cancelled one. Waiting for the second before moving the
    // clock makes sure that the new attempt is under way when the time passes.
    ASSERT_TRUE(waitForRequests("velnapos_setup.exe", 2));
    // One millisecond short of the limit must still count as downloading; the next millisecond
    // ends it.
    clock.advance(std::chrono::milliseconds(29999));
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->updater().stage(), UpdateStage::Downloading);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(finished());
    EXPECT_TRUE(screen->updater().errorText().value_or("").contains("within 30 seconds"));
}

TEST_F(AppUpdate, ClosingTheScreenAbortsTheTransfer)
{
    server.setReply("velnapos_setup.exe", Reply::stalled());
    open("0.0.2");
    QTest::mouseClick(button("download"), Qt::LeftButton);
    ASSERT_TRUE(waitForRequests("velnapos_setup.exe", 1));
    // Deletes the page while its transfer is running, as closing it would, and the updater has to
    // go with it.
    delete screen;
    screen = nullptr;
    // 31 s is past the 30 s reply limit, so a timeout left over from the deleted screen would come
    // due now. The rounds of events after it give such a leftover the chance to run.
    clock.advance(std::chrono::seconds(31));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(launcher.started.isEmpty());
}

TEST_F(AppUpdate, TheRouteTakesTheVersionAndLaterCloses)
{
    nav.pushNamedAndRemoveAll("EstimateSummary"); // a page that asks nothing
    auto opened = nav.pushNamed("UpdateApp", QString("0.0.3"));
    auto *page = top<UpdateAppScreen>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->updater().version(), "0.0.3");
    // The route passes no test configuration, so the default applies and the file would go to the
    // system's temporary folder.
    EXPECT_EQ(page->updater().installerPath(),
              QDir::toNativeSeparators(QDir::tempPath() + "/velnapos_win_0.0.3.exe"));
    QTest::mouseClick(page->findChild<QPushButton *>("later"), Qt::LeftButton);
    // The task returned by pushNamed() ends when its page closes, so running it to the end also
    // proves that "later" closed the page.
    testenv::run(std::move(opened));
    EXPECT_EQ(nav.depth(), 1);
    // Without an argument the version is empty, and nothing is installed.
    auto bare = nav.pushNamed("UpdateApp");
    ASSERT_NE(top<UpdateAppScreen>(), nullptr);
    EXPECT_EQ(top<UpdateAppScreen>()->updater().version(), "");
    nav.pop();
    testenv::run(std::move(bare));
}

TEST_F(AppUpdate, ALaunchFailureIsShown)
{
    // The download and the check succeed as usual and only the start fails. The launcher's text
    // must reach the user unchanged behind the prefix, and the program must not quit.
    launcher.failWith = "execve: Exec format error";
    open("0.0.2");
    QTest::mouseClick(button("download"), Qt::LeftButton);
    ASSERT_TRUE(finished());
    EXPECT_EQ(screen->updater().errorText().value_or(""), "Installer launch failed: execve: Exec format error");
    EXPECT_TRUE(launcher.quits.empty());
}

TEST_F(AppUpdate, ProgressIsRedrawnAtMostEvery120Ms)
{
    SteppingClock stepping;
    // Replaces the fixture's clock while the download runs. The fixture's clock is installed again
    // before this local one is destroyed.
    Clock::install(&stepping);
    // Large enough to arrive in many pieces; the check fails on this body,
    // which is what the progress test does not care about.
    QByteArray big = peImage("big") + QByteArray(6 * 1024 * 1024, 'z');
    server.setReply("velnapos_setup.exe", Reply::raw(big, 200, "application/octet-stream"));
    open("0.0.2");
    std::vector<std::pair<QDateTime, std::optional<double>>> redraws;
    QStringList percents;
    QObject::connect(&screen->updater(), &AppUpdater::changed, screen, [&] {
        // The prefix with its trailing space picks out the texts that carry a megabyte figure;
        // changes of stage such as connecting or checking are left out.
        if (!screen->updater().statusText().startsWith(QString::fromUtf8("Downloading\u2026 "))) return;
        redraws.emplace_back(stepping.now(), screen->updater().progress());
        // The screen has redrawn (it listens first): the share in whole percent.
        auto *percent = screen->findChild<QLabel *>("percent");
        const std::optional<double> p = screen->updater().progress();
        if (percent && p) {
            EXPECT_EQ(percent->text(), QString::number(*p * 100, 'f', 0) + "%");
        }
        if (percent) percents << percent->text();
    });
    QTest::mouseClick(button("download"), Qt::LeftButton);
    ASSERT_TRUE(finished());
    Clock::install(&clock);
    ASSERT_GE(redraws.size(), 2u);
    for (size_t i = 1; i < redraws.size(); ++i) {
        // Each redraw read the clock once more (50 ms) than the update did.
        EXPECT_GE(redraws[i - 1].first.msecsTo(redraws[i].first), 120) << i;
        // The share must be known, must not fall from one redraw to the next and must not exceed
        // 1.
        ASSERT_TRUE(redraws[i].second);
        EXPECT_GE(*redraws[i].second, *redraws[i - 1].second);
        EXPECT_LE(*redraws[i].second, 1.0);
    }
    EXPECT_EQ(percents.size(), qsizetype(redraws.size())) << "every redraw with a known share shows it";
}

TEST_F(AppUpdate, WithoutAContentLengthOnlyTheReceivedMegabytesShow)
{
    SteppingClock stepping;
    Clock::install(&stepping);
    // Sends the whole body without a Content-Length and then closes.
    RawDownload peer(peImage("big") + QByteArray(6 * 1024 * 1024, 'z'), false, std::numeric_limits<qsizetype>::max());
    // The same steps as open(), written out because open() uses the fixture's configuration and
    // this test needs the address of its own server.
    AppUpdater::Config c = config();
    c.installerUrl = peer.url();
    auto page = std::make_unique<UpdateAppScreen>("0.0.2", c);
    screen = page.get();
    nav.addWidget(page.release());
    nav.setCurrentWidget(screen);
    struct Seen {
        QString status;
        bool progressKnown;
        int barMaximum;
        bool percentShown;
    };
    // The state is copied at each signal, because the widgets show the next state by the time the
    // checks run.
    std::vector<Seen> seen;
    QObject::connect(&screen->updater(), &AppUpdater::changed, screen, [&] {
        if (!screen->updater().statusText().startsWith(QString::fromUtf8("Downloading\u2026 "))) return;
        auto *bar = screen->findChild<QProgressBar *>("progressBar");
        // -1 stands for a missing bar. It differs from the expected 0, so a screen without a bar
        // fails the test too.
        seen.push_back({screen->updater().statusText(), screen->updater().progress().has_value(),
                        bar ? bar->maximum() : -1, screen->findChild<QLabel *>("percent") != nullptr});
    });
    QTest::mouseClick(button("download"), Qt::LeftButton);
    ASSERT_TRUE(finished());
    Clock::install(&clock);
    ASSERT_FALSE(seen.empty());
    // The pattern is anchored at both ends and allows one figure, so a text with a total such as
    // "1.0 MB / 6.0 MB" does not match.
    static const QRegularExpression megabytes(QString::fromUtf8("^Downloading\u2026 \\d+\\.\\d MB$"));
    for (const Seen &s : seen) {
        EXPECT_TRUE(megabytes.match(s.status).hasMatch()) << s.status.toStdString();
        EXPECT_FALSE(s.progressKnown);
        // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a
        // share.
        EXPECT_EQ(s.barMaximum, 0) << "an indeterminate bar";
        EXPECT_FALSE(s.percentShown);
    }
    // The body ended with the connection and went to the check, which
    // refuses it (it is no signed installer).
    EXPECT_TRUE(screen->updater().errorText().value_or("").contains("not signed by the VelnaPOS publisher"))
        << screen->updater().errorText().value_or("").toStdString();
    EXPECT_TRUE(launcher.started.isEmpty());
}

TEST_F(AppUpdate, CancelDuringTheTransferLeavesNoFile)
{
    const QByteArray body = peImage("part") + QByteArray(4 * 1024 * 1024, 'p');
    // Announces 4 MB and 1 KB, sends exactly 1 MB and then stays silent, so the transfer is
    // reliably unfinished when the cancel comes.
    RawDownload peer(body, true, 1024 * 1024);
    AppUpdater::Config c = config();
    c.installerUrl = peer.url();
    auto page = std::make_unique<UpdateAppScreen>("0.0.2", c);
    screen = page.get();
    nav.addWidget(page.release());
    nav.setCurrentWidget(screen);
    QTest::mouseClick(button("download"), Qt::LeftButton);
    const QString path = screen->updater().installerPath();
    // Part of the installer is on disk.
    ASSERT_TRUE(testenv::waitUntil([&] { return QFileInfo(path).size() >= 1024 * 1024; }, 20000))
        << screen->updater().statusText().toStdString();
    EXPECT_EQ(screen->updater().stage(), UpdateStage::Downloading);
    ASSERT_NE(button("cancel"), nullptr);
    QTest::mouseClick(button("cancel"), Qt::LeftButton);
    EXPECT_EQ(screen->updater().stage(), UpdateStage::Error);
    EXPECT_EQ(screen->updater().errorText().value_or(""), "Cancelled by user");
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(testenv::waitUntil([&] { return button("download") != nullptr; }));
    EXPECT_EQ(shownText(button("download")), "RETRY");
    // Lets data or signals still on their way be delivered, so a late write that creates the file
    // again would be noticed.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(path)) << "nothing more is written after the cancel";
    EXPECT_TRUE(launcher.started.isEmpty());
}

} // namespace
