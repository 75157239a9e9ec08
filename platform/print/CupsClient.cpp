/*
 * Asks a CUPS server for printer states, printer names, jobs and PPDs, and sends it PDFs. Each of
 * these requests opens its own connection through connectTo, which also clears the thread's
 * timeout flag. giveUp sets that flag when the server stalls, and requestError reads it to tell a
 * timeout from other failures. Error texts have to be built right after the failing call, because
 * CUPS keeps only the last error.
 */
#include "platform/print/CupsClient.h"

#include <cups/cups.h>
#include <memory>

#include <QTemporaryFile>

namespace ledvik::print {

namespace {

struct HttpClose {
  void operator()(http_t* h) const { httpClose(h); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
  void operator()(ipp_t* i) const { ippDelete(i); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// Gives up a blocked read or write as soon as the time limit has passed once,
// and notes that it did so the message can say why.
int giveUp(http_t*, void* timedOut) {
  *static_cast<bool*>(timedOut) = true;
  // 0 tells CUPS to stop waiting; any other answer would start another wait.
  return 0;
}
// One flag per thread, so parallel requests do not mix up their timeouts. Connections hold its
// address, so it cannot be a local of connectTo.
thread_local bool tTimedOut = false;



// Formatting through CUPS escapes the printer name: "Iroda 1" becomes /printers/Iroda%201. The
// host stays localhost even for a remote server, as the open connection decides where the request
// goes.
QByteArray printerUri(const QString& printer) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   printer.toUtf8().constData());
  return QByteArray(uri);
}

QString lastCupsError() { return QString::fromUtf8(cupsLastErrorString()); }

// Why a request on an open connection failed.
QString requestError(const QString& server, int timeoutMs) {
  // The flag is looked at first, since the CUPS text alone would not name the limit that ran out.
  if (tTimedOut) return QStringLiteral("CUPS server %1 did not answer in time (limit %2 ms)").arg(server).arg(timeoutMs);
  return QStringLiteral("CUPS server %1: %2").arg(server, lastCupsError());
}

bool notFound(ipp_status_t s) { return s == IPP_STATUS_ERROR_NOT_FOUND; }

}  // namespace

CupsClient::CupsClient(CupsSettings settings) : settings_(std::move(settings)) {}

QString CupsClient::serverName() const {
  const QString host = settings_.host.isEmpty() ? QString::fromUtf8(cupsServer()) : settings_.host;
  // A leading slash means a local socket path, which has no port.
  if (host.startsWith(QLatin1Char('/'))) return host;
  return host + QLatin1Char(':') + QString::number(settings_.port > 0 ? settings_.port : ippPort());
}

static Http connectTo(const CupsSettings& s, QString* error) {
  const QByteArray host = s.host.isEmpty() ? QByteArray(cupsServer()) : s.host.toUtf8();
  // Uses the same fallbacks as serverName, so the messages name the server that was really tried.
  const int port = s.port > 0 ? s.port : ippPort();
  int cancel = 0;
  // A timeout left over from an earlier request on this thread would otherwise be blamed for the
  // next failure.
  tTimedOut = false;
  // A server that asks for a password must not make us prompt on a terminal.
  cupsSetPasswordCB2([](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; },
                     nullptr);
  // cancel stays 0, so only the time limit ends a connection attempt early.
  Http h(httpConnect2(host.constData(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, s.timeoutMs, &cancel));
  if (!h) {
    *error = QStringLiteral("CUPS server %1 unreachable (%2)")
                 .arg(host.startsWith('/') ? QString::fromUtf8(host) : QString::fromUtf8(host) + ":" + QString::number(port),
                      lastCupsError());
    return h;
  }
  // CUPS takes seconds, so 2500 ms becomes 2.5. The limit applies to each stalled read or write,
  // not to the request as a whole.
  httpSetTimeout(h.get(), s.timeoutMs / 1000.0, giveUp, &tTimedOut);
  return h;
}

PrinterState CupsClient::printerState(const QString& printer) const {
  PrinterState st;
  QString error;
  Http http = connectTo(settings_, &error);
  if (!http) {
    st.message = error;
    return st;
  }
  ipp_t* req = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(printer).constData());
  static const char* const wanted[] = {"printer-state", "printer-state-reasons", "queued-job-count",
                                       "media-source-supported", "printer-state-message"};
  ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)), nullptr,
                wanted);
  Ipp resp(cupsDoRequest(http.get(), req, "/"));  // takes ownership of req
  // Codes up to this one are IPP successes, including replies that ignored some requested
  // attributes.
  if (!resp || ippGetStatusCode(resp.get()) > IPP_STATUS_OK_CONFLICTING) {
    st.message = notFound(cupsLastError()) ? QStringLiteral("printer %1 not found on %2").arg(printer, serverName())
                                           : requestError(serverName(), settings_.timeoutMs);
    return st;
  }
  // 3 is idle in IPP and stands if the reply has no printer-state. The other attributes are
  // optional in the same way and leave their defaults when absent.
  int state = 3;
  QStringList reasons;
  if (ipp_attribute_t* a = ippFindAttribute(resp.get(), "printer-state", IPP_TAG_ENUM)) state = ippGetInteger(a, 0);
  if (ipp_attribute_t* a = ippFindAttribute(resp.get(), "printer-state-reasons", IPP_TAG_KEYWORD))
    for (int i = 0; i < ippGetCount(a); ++i) reasons.append(QString::fromUtf8(ippGetString(a, i, nullptr)));
  if (ipp_attribute_t* a = ippFindAttribute(resp.get(), "queued-job-count", IPP_TAG_INTEGER))
    st.jobCount = ippGetInteger(a, 0);
  // The zero tag accepts whatever value type the server uses for the tray names.
  if (ipp_attribute_t* a = ippFindAttribute(resp.get(), "media-source-supported", IPP_TAG_ZERO))
    for (int i = 0; i < ippGetCount(a); ++i) st.mediaSources.append(QString::fromUtf8(ippGetString(a, i, nullptr)));
  if (ipp_attribute_t* a = ippFindAttribute(resp.get(), "printer-state-message", IPP_TAG_TEXT))
    st.message = QString::fromUtf8(ippGetString(a, 0, nullptr));
  st.status = statusFromCups(state, reasons);
  return st;
}

QStringList CupsClient::printers(QString* error) const {
  QString err;
  QStringList names;
  Http http = connectTo(settings_, &err);
  if (http) {
    ipp_t* req = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    // Asking for the name alone keeps the reply small on servers with many printers.
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    Ipp resp(cupsDoRequest(http.get(), req, "/"));
    if (!resp || ippGetStatusCode(resp.get()) > IPP_STATUS_OK_CONFLICTING) {
      err = requestError(serverName(), settings_.timeoutMs);
    } else {
      // The reply repeats printer-name once per printer; each search goes on from the last hit.
      for (ipp_attribute_t* a = ippFindAttribute(resp.get(), "printer-name", IPP_TAG_NAME); a;
           a = ippFindNextAttribute(resp.get(), "printer-name", IPP_TAG_NAME))
        names.append(QString::fromUtf8(ippGetString(a, 0, nullptr)));
    }
  }
  // Written on success too, as empty text, so the caller does not see an older message.
  if (error) *error = err;
  return names;
}

// Creates the job first and then streams the PDF as its single document over the same connection.
// The start, write and finish calls must keep this order, and a failure after creation goes
// through fail.
SubmitResult CupsClient::submitPdf(const QString& printer, const QString& title, const QByteArray& pdf,
                                   const QList<QPair<QString, QString>>& options) const {
  SubmitResult r;
  Http http = connectTo(settings_, &r.message);
  if (!http) return r;
  cups_option_t* opts = nullptr;
  int n = 0;
  // cupsAddOption returns the new count and may move the array. It copies the texts, so the
  // temporaries can go, and a repeated name keeps its last value.
  for (const auto& [k, v] : options) n = cupsAddOption(k.toUtf8().constData(), v.toUtf8().constData(), n, &opts);
  const QByteArray name = printer.toUtf8(), t = title.toUtf8();
  const int job = cupsCreateJob(http.get(), name.constData(), t.constData(), n, opts);
  cupsFreeOptions(n, opts);
  auto fail = [&](int code) {
    // Read before the cancel below, which would overwrite the last CUPS error.
    const bool missing = notFound(cupsLastError());
    r.status = missing ? status::NotAvailable : code;
    r.message = missing ? QStringLiteral("printer %1 not found on %2").arg(printer, serverName())
                        : requestError(serverName(), settings_.timeoutMs);
    // Without this, a job whose data broke off would stay in the queue. The id is 0 if no job was
    // created, and it is reset so that the caller gets none.
    if (r.jobId > 0) cupsCancelJob2(http.get(), name.constData(), r.jobId, 0);
    r.jobId = 0;
    return r;
  };
  if (job <= 0) return fail(status::NotAvailable);
  r.jobId = job;
  if (cupsStartDocument(http.get(), name.constData(), job, t.constData(), CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
    return fail(status::Error);
  if (cupsWriteRequestData(http.get(), pdf.constData(), size_t(pdf.size())) != HTTP_STATUS_CONTINUE)
    return fail(status::Error);
  if (cupsFinishDocument(http.get(), name.constData()) != IPP_STATUS_OK) return fail(status::Error);
  // Ready means that the server took the whole document, not that it has been printed.
  r.status = status::Ready;
  return r;
}

bool CupsClient::jobs(const QString& printer, QList<JobEntry>& entries, QString* error) const {
  // Cleared first, so a failed query does not leave an earlier list behind.
  entries.clear();
  QString err;
  bool ok = false;
  Http http = connectTo(settings_, &err);
  if (http) {
    cups_job_t* list = nullptr;
    // The 0 asks for the jobs of all users, and the list includes finished ones. A negative count
    // is an error, while 0 is a valid empty queue.
    const int n = cupsGetJobs2(http.get(), &list, printer.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    if (n < 0) {
      err = notFound(cupsLastError()) ? QStringLiteral("printer %1 not found on %2").arg(printer, serverName())
                                      : requestError(serverName(), settings_.timeoutMs);
    } else {
      ok = true;
      for (int i = 0; i < n; ++i)
        entries.append({list[i].id, QString::fromUtf8(list[i].title), static_cast<int>(list[i].state)});
    }
    if (n > 0) cupsFreeJobs(n, list);
  }
  if (error) *error = err;
  return ok;
}

// CUPS writes the PPD to a file descriptor, so it passes through a temporary file that is removed
// on return.
QByteArray CupsClient::printerPpd(const QString& printer, QString* error) const {
  QString err;
  QByteArray ppd;
  Http http = connectTo(settings_, &err);
  QTemporaryFile file;
  if (http && file.open()) {
    const QByteArray resource = QByteArrayLiteral("/printers/") + printer.toUtf8() + QByteArrayLiteral(".ppd");
    if (cupsGetFd(http.get(), resource.constData(), file.handle()) == HTTP_STATUS_OK) {
      // The download left the position at the end; without going back, readAll would find nothing.
      file.seek(0);
      ppd = file.readAll();
    } else {
      err = QStringLiteral("printer %1 has no PPD on %2").arg(printer, serverName());
    }
  }
  if (error) *error = err;
  return ppd;
}

}  // namespace ledvik::print
