/*
 * Answers HTTP requests on a loopback port from a table of canned replies and keeps a copy of what
 * came in. handleRequest records the request and picks its reply under the mutex, then plays the
 * reply or its fault with the lock released. Responses are written to the socket by hand, which
 * lets a body stop short of its announced length. Tests fill the table, send a client to baseUrl,
 * then look at the recorded requests, whose helpers parse headers and body only when asked.
 */
#include "FakeApiServer.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QTimer>

namespace {

// The result is half of the key into the reply table, so setReply needs the same spelling; methods
// not listed share OTHER.
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 401:
        return "Unauthorized";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

QByteArray FakeApiServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Tells an absent header from one sent empty, which header() returns alike.
bool FakeApiServer::Request::hasHeader(const QByteArray& name) const
{
    for (const auto& field : headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QJsonObject FakeApiServer::Request::json() const
{
    // A body that is not valid JSON, or holds an array, yields an empty object.
    return QJsonDocument::fromJson(body).object();
}

QByteArray FakeApiServer::Request::boundary() const
{
    const QByteArray type = header("Content-Type");
    const QByteArray marker = "boundary=";
    const qsizetype at = type.indexOf(marker);
    return at < 0 ? QByteArray() : type.mid(at + marker.size());
}

QList<FakeApiServer::Part> FakeApiServer::Request::parts() const
{
    QList<Part> result;
    const QByteArray delimiter = "--" + boundary();
    if (boundary().isEmpty())
        return result;
    // The line end is part of the search, so the closing delimiter, which is followed by two
    // dashes, does not open a part.
    qsizetype position = body.indexOf(delimiter + "\r\n");
    while (position >= 0) {
        const qsizetype headersStart = position + delimiter.size() + 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", headersStart);
        if (headersEnd < 0)
            break;
        // The line break before a delimiter belongs to the delimiter, so the value ends ahead of
        // it and keeps any line breaks of its own. A part with no delimiter after it is dropped;
        // those before it are still returned.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            break;
        Part part;
        part.value = body.mid(headersEnd + 4, next - headersEnd - 4);
        for (const QByteArray& line : body.mid(headersStart, headersEnd - headersStart).split('\n')) {
            const QByteArray header = line.trimmed();
            part.headerLines.append(header);
            if (header.startsWith("Content-Type: "))
                part.contentType = header.mid(14);
            for (const QByteArray& attribute : header.split(';')) {
                const QByteArray item = attribute.trimmed();
                // Cuts the 6 characters up to the opening quote, and the closing quote:
                // name="file" has 11 characters, so mid(6, 4) gives file.
                if (item.startsWith("name=\""))
                    part.name = item.mid(6, item.size() - 7);
                else if (item.startsWith("filename=\""))
                    part.fileName = item.mid(10, item.size() - 11);
            }
        }
        result.append(part);
        const qsizetype afterDelimiter = next + 2 + delimiter.size();
        // next + 2 is where the delimiter just found begins, the same position the loop started
        // from; -1 ends the loop.
        position = body.mid(afterDelimiter, 2) == "\r\n" ? next + 2 : -1;
    }
    return result;
}

FakeApiServer::FakeApiServer(QString prefix, std::optional<QSslConfiguration> tls)
    : m_prefix(std::move(prefix))
    , m_secure(tls.has_value())
{
    if (tls)
        sslSetup(*tls); // before listening: the server made then speaks TLS
    m_port = listen(QHostAddress::LocalHost);
}

FakeApiServer::~FakeApiServer()
{
    // A socket already deleted reads as null through its QPointer and is skipped.
    for (const auto& socket : m_silent) {
        if (socket)
            socket->abort();
    }
}

QUrl FakeApiServer::baseUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(m_secure ? "https" : "http").arg(m_port).arg(m_prefix));
}

void FakeApiServer::setReply(const QByteArray& method, const QString& relativePath, const Reply& reply)
{
    setReplies(method, relativePath, {reply});
}

void FakeApiServer::setReplies(const QByteArray& method, const QString& relativePath, const QList<Reply>& replies)
{
    Q_ASSERT(!replies.isEmpty());
    QMutexLocker lock(&m_mutex);
    // Replaces the route's whole list, even one partly used up.
    m_replies.insert({method, relativePath}, replies);
}

FakeApiServer::Reply FakeApiServer::json(const QByteArray& body, int status)
{
    return Reply{.status = status, .body = body};
}

FakeApiServer::Reply FakeApiServer::fault(Fault fault, std::chrono::milliseconds delay)
{
    return Reply{.body = R"({"code":0,"data":true})", .fault = fault, .delay = delay};
}

QList<FakeApiServer::Request> FakeApiServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<FakeApiServer::Request> FakeApiServer::requests(const QString& relativePath) const
{
    QList<Request> matching;
    // requests() takes the lock itself and returns a copy; m_mutex is not recursive, so holding it
    // here would deadlock.
    for (const Request& request : requests()) {
        if (request.relativePath == relativePath)
            matching.append(request);
    }
    return matching;
}

void FakeApiServer::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

bool FakeApiServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    Request captured{
        .method = methodName(request.method()),
        .path = request.url().path(),
        .rawPath = request.url().path(QUrl::FullyEncoded).toUtf8(),
        .rawQuery = request.url().query(QUrl::FullyEncoded).toUtf8(),
        .headers = request.headers(),
        .body = request.body(),
    };
    // Percent-encoding is kept here, so a route with a space must be registered with %20.
    if (captured.path.startsWith(m_prefix))
        captured.relativePath = request.url().path(QUrl::FullyEncoded).mid(m_prefix.size());
    Reply reply{.status = 404, .body = R"({"code":404,"msg":"no route"})"};
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(captured);
        const auto found = m_replies.find({captured.method, captured.relativePath});
        // With replies A and B, the first request takes A out and later ones get a copy of B, so
        // the list never becomes empty.
        if (found != m_replies.end())
            reply = found->size() > 1 ? found->takeFirst() : found->first();
    }

    switch (reply.fault) {
    case Fault::None:
        write(socket, reply);
        break;
    case Fault::Delay:
        // The client may hang up during the delay, hence the QPointer; with this as context, the
        // timer does not fire once the server is gone.
        QTimer::singleShot(reply.delay, this, [socket = QPointer<QTcpSocket>(socket), reply] {
            if (socket)
                write(socket, reply);
        });
        break;
    case Fault::NeverAnswer:
        m_silent.append(socket);
        break;
    case Fault::DropConnection:
        socket->abort();
        break;
    case Fault::CloseConnection:
        socket->disconnectFromHost();
        break;
    case Fault::TruncatedBody:
        write(socket, reply, true);
        socket->disconnectFromHost();
        break;
    }
    // True marks the request as handled, even when unrouted or left silent, so missingHandler can
    // stay empty.
    return true;
}

void FakeApiServer::missingHandler(const QHttpServerRequest&, QTcpSocket*) {}

void FakeApiServer::write(QTcpSocket* socket, const Reply& reply, bool truncate)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // Gives the full size even when truncating: the 22-byte body from fault() is announced as 22
    // while 11 bytes are sent.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    socket->write(head + (truncate ? reply.body.left(reply.body.size() / 2) : reply.body));
    socket->flush();
}
