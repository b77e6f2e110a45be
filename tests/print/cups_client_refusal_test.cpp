// Installed-printer jobs through the real CUPS client library against an IPP
// printer of the test's own on 127.0.0.1 (tests/support/fake_ipp_printer.h),
// which refuses or drops a job at the step the test names: Create-Job, the
// start of the document, the finished document. A job the printer did not
// take is a failure with the printer's reason, is withdrawn, and the next
// print of the same request goes through.

#ifdef VELNA_HAVE_CUPS

#include "cups_server.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "platform/printer_transport_spooler.h"
#include "print/other_print_receipt.h"
#include "support/fake_ipp_printer.h"
#include "support/recording_feedback.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using Op = FakeIppPrinter::Op;
using Answer = FakeIppPrinter::Answer;

struct CupsClientRefusal : ::testing::Test {
    void SetUp() override
    {
        useCupsServer(printer.server());
        Clock::install(&clock);
    }
    void TearDown() override
    {
        Clock::install(nullptr);
        useCupsServer({});
    }

    // The manager's answer as a number, for a readable failure.
    int print(USBPrinterManager &m, const QByteArray &bytes) { return int(testenv::run(m.writeBytes(bytes, true))); }
    USBPrinter queue() const
    {
        USBPrinter p;
        p.name = printer.queue();
        p.address = printer.queue();
        return p;
    }
    // The job ids the printer was asked to cancel.
    std::vector<int> cancelled() const
    {
        std::vector<int> ids;
        for (const auto &r : printer.requestsOf(FakeIppPrinter::CancelJob)) ids.push_back(r.jobId);
        return ids;
    }

    FakeIppPrinter printer{QStringLiteral("velna_refusing")};
    ManualClock clock;
    RecordingFeedback feedback;
};

// A short receipt: init, one line, cut.
QByteArray receipt() { return fromHex("1b 40") + "Filter Coffee  2  100.00\n" + fromHex("1d 56 00"); }

// The printer as such takes a job: the refusals below are its answers, not
// a fault of the double.
TEST_F(CupsClientRefusal, AJobThePrinterTakesIsPrintedOnce)
{
    USBPrinterManager m(queue());
    EXPECT_EQ(print(m, receipt()), int(ConnectionResponse::success));
    EXPECT_EQ(m.lastError().toStdString(), "");
    EXPECT_FALSE(m.isConnected());
    const auto created = printer.requestsOf(FakeIppPrinter::CreateJob);
    const auto docs = printer.requestsOf(FakeIppPrinter::SendDocument);
    ASSERT_EQ(created.size(), 1u);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].jobId, created[0].jobId);
    EXPECT_EQ(hexBytes(docs[0].document), hexBytes(receipt()));
    EXPECT_TRUE(cancelled().empty());
}

// CUPS answers the whole document only at its end (cupsFinishDocument): a
// refusal there is a job that was not printed.
TEST_F(CupsClientRefusal, RefusedAtTheEndOfTheDocumentIsAFailureWithThePrintersReason)
{
    struct Case {
        quint16 status;
        const char *message;
        const char *reason;
    };
    const std::vector<Case> cases{
        {FakeIppPrinter::NotPossible, "Printer out of paper", "Printer out of paper"},
        {FakeIppPrinter::Busy, "The printer is busy", "The printer is busy"},
        // Without a status-message CUPS names the status.
        {FakeIppPrinter::DocumentFormatNotSupported, "", "client-error-document-format-not-supported"},
        // The printer's own internal error keeps its text.
        {FakeIppPrinter::InternalError, "Print head too hot", "Print head too hot"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        const size_t before = printer.requestsOf(FakeIppPrinter::SendDocument).size();
        printer.answer(FakeIppPrinter::SendDocument, Answer{c.status, QString::fromUtf8(c.message)});
        USBPrinterManager m(queue());
        EXPECT_EQ(print(m, receipt()), int(ConnectionResponse::endPageFailed));
        EXPECT_EQ(m.lastError().toStdString(), c.reason);
        EXPECT_FALSE(m.isConnected());
        // The printer had the whole document when it refused, and the job
        // it refused is withdrawn.
        const auto docs = printer.requestsOf(FakeIppPrinter::SendDocument);
        ASSERT_EQ(docs.size(), before + 1);
        EXPECT_TRUE(docs.back().complete);
        EXPECT_EQ(hexBytes(docs.back().document), hexBytes(receipt()));
        ASSERT_FALSE(cancelled().empty());
        EXPECT_EQ(cancelled().back(), docs.back().jobId);
    }
}

TEST_F(CupsClientRefusal, RefusedAtCreateJobOrBeforeTheDocumentIsAFailureWithThePrintersReason)
{
    {
        SCOPED_TRACE("Create-Job");
        printer.answer(FakeIppPrinter::CreateJob, Answer{FakeIppPrinter::NotAcceptingJobs, "Paused by the operator"});
        USBPrinterManager m(queue());
        EXPECT_EQ(print(m, receipt()), int(ConnectionResponse::startDocFailed));
        EXPECT_EQ(m.lastError().toStdString(), "Paused by the operator");
        EXPECT_FALSE(m.isConnected());
        EXPECT_TRUE(printer.requestsOf(FakeIppPrinter::SendDocument).empty());
        printer.answer(FakeIppPrinter::CreateJob, Answer{});
    }
    {
        // Refused on the request's attributes, the document never asked for.
        SCOPED_TRACE("Send-Document before the document");
        Answer a{FakeIppPrinter::NotPossible, "Raw jobs are not allowed"};
        a.beforeDocument = true;
        printer.answer(FakeIppPrinter::SendDocument, a);
        USBPrinterManager m(queue());
        EXPECT_NE(print(m, receipt()), int(ConnectionResponse::success));
        EXPECT_EQ(m.lastError().toStdString(), "Raw jobs are not allowed");
        EXPECT_FALSE(m.isConnected());
        const auto docs = printer.requestsOf(FakeIppPrinter::SendDocument);
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_FALSE(docs[0].complete);
    }
}

// A printer that drops the connection before it answered the document did
// not take the job, wherever in the document it went. The reason is the
// connection's, not CUPS's text of an earlier step ("successful-ok") or of
// errno at a later moment ("Success"); which step sees it depends on the
// timing, so only the outcome is checked.
TEST_F(CupsClientRefusal, AConnectionDroppedBeforeTheAnswerIsAFailureWithTheConnectionsReason)
{
    struct Case {
        const char *name;
        Op op;
        qint64 dropAfter;
        QByteArray document;
    };
    const QByteArray image(4 << 20, '\x55'); // a large raster receipt
    const std::vector<Case> cases{
        {"at Create-Job", FakeIppPrinter::CreateJob, 0, receipt()},
        {"at the start of the document", FakeIppPrinter::SendDocument, 0, receipt()},
        {"in the middle of the document", FakeIppPrinter::SendDocument, 64 * 1024, image},
        {"after the whole document, before the answer", FakeIppPrinter::SendDocument, receipt().size(), receipt()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeIppPrinter dropping(QStringLiteral("velna_dropping"));
        useCupsServer(dropping.server());
        Answer a;
        a.dropAfterDocumentBytes = c.dropAfter;
        dropping.answer(c.op, a);
        USBPrinter p;
        p.name = dropping.queue();
        USBPrinterManager m(p);
        EXPECT_NE(print(m, c.document), int(ConnectionResponse::success));
        const std::string reason = m.lastError().toStdString();
        EXPECT_NE(reason, "");
        EXPECT_NE(reason, "successful-ok");
        EXPECT_NE(reason, "Success");
        EXPECT_FALSE(m.isConnected());
        const auto reqs = dropping.requestsOf(c.op);
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_FALSE(reqs[0].answered);
        if (c.op == FakeIppPrinter::SendDocument) {
            // The job the printer may hold in part is withdrawn.
            std::vector<int> ids;
            for (const auto &r : dropping.requestsOf(FakeIppPrinter::CancelJob)) ids.push_back(r.jobId);
            EXPECT_EQ(ids, std::vector<int>{reqs[0].jobId});
        }
    }
}

void saveInstalled(const QString &queue)
{
    USBPrinter p;
    p.name = queue;
    p.address = queue;
    PrinterInfo info;
    info.papersize = "80mm";
    info.deviceType = "4";
    info.device = qs(PrinterInfo::installedDevice(p).dump());
    KeyConst::saveString("cash_printer_info", info.toText());
}

// What the cashier sees: the refused print is a failure with the printer's
// reason, and printing again from the same request (the success dialog's
// print button keeps one) goes through once the printer takes jobs again.
TEST_F(CupsClientRefusal, ARefusedReceiptIsReportedAndPrintsWhenOfferedAgain)
{
    saveInstalled(printer.queue());
    KeyConst::saveString("no_of_print", "1");
    OtherPrintReceipt request(nullptr, "p_placeorder");
    OtherPrintReceipt::Args args;
    args.openDrawer = true;
    const QByteArray kick = fromHex("1b 70 31 33 30 1b 70 30 33 30");

    printer.answer(FakeIppPrinter::SendDocument, Answer{FakeIppPrinter::NotPossible, "Printer out of paper"});
    EXPECT_FALSE(testenv::run(request.createOtherReceiptData(args)));
    EXPECT_EQ(feedback.toasts(),
              (std::vector<QString>{"Printer velna_refusing: connection failed (Printer out of paper)"}));

    printer.answer(FakeIppPrinter::SendDocument, Answer{});
    EXPECT_TRUE(testenv::run(request.createOtherReceiptData(args)));
    EXPECT_EQ(feedback.toasts().size(), 1u); // no new failure
    const auto docs = printer.requestsOf(FakeIppPrinter::SendDocument);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(hexBytes(docs[0].document), hexBytes(kick));
    EXPECT_EQ(hexBytes(docs[1].document), hexBytes(kick));
    EXPECT_NE(docs[1].jobId, docs[0].jobId);
    // Only the refused job was withdrawn.
    EXPECT_EQ(cancelled(), std::vector<int>{docs[0].jobId});
}

} // namespace

#endif
