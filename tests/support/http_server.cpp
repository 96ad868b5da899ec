/*
 * Serves HTTP/1.1 on a loopback port from routes set by a test. Bytes gather in a connection's
 * buffer until a whole request can be parsed; it is then recorded, announced, matched to a route
 * and answered in pieces as the socket drains. A connection leaves Idle for the length of an
 * answer, so requests sent back to back are answered in order. Reading, writing and delays run on
 * Qt signals and timers, so the server's thread needs a running event loop.
 */
#include "support/http_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

constexpr qint64 kPieceSize = 64 * 1024;
// Checked before each piece is added, so the socket holds less than 320 KiB of body data (256 +
// 64) however large the body is.
constexpr qint64 kHighWater = 256 * 1024;

QString decodeComponent(QByteArray raw)
{
    // Done before percent decoding, so that an encoded plus, %2B, stays a plus.
    raw.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 406: return "Not Acceptable";
    case 409: return "Conflict";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QPair<QByteArray, QByteArray> headerPair(const QByteArray& name, const QByteArray& value)
{
    return qMakePair(name, value);
}

bool headerListHas(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name)
{
    // Response headers keep the case the test wrote them in, so the comparison has to ignore case.
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// The parser stores names in lower case, so lowering the asked name is enough to ignore case. The
// first of several equal headers wins.
QByteArray HttpServerRequest::header(const QByteArray& name) const
{
    const QByteArray lower = name.toLower();
    for (const auto& h : headers) {
        if (h.first == lower)
            return h.second;
    }
    return {};
}

// Tells an absent header from one sent with an empty value, which header() cannot.
bool HttpServerRequest::hasHeader(const QByteArray& name) const
{
    const QByteArray lower = name.toLower();
    for (const auto& h : headers) {
        if (h.first == lower)
            return true;
    }
    return false;
}

// Gives the first match. The result is a null string when the key is absent, and also when it was
// sent without an equals sign.
QString HttpServerRequest::queryValue(const QString& key) const
{
    for (const auto& item : query) {
        if (item.first == key)
            return item.second;
    }
    return {};
}

QStringList HttpServerRequest::queryValues(const QString& key) const
{
    QStringList values;
    for (const auto& item : query) {
        if (item.first == key)
            values << item.second;
    }
    return values;
}

HttpServerResponse HttpServerResponse::json(const QByteArray& body, int status)
{
    HttpServerResponse r;
    r.status = status;
    r.body = body;
    r.headers.append(headerPair("Content-Type", "application/json; charset=utf-8"));
    return r;
}

HttpServerResponse HttpServerResponse::text(const QByteArray& body, int status)
{
    HttpServerResponse r;
    r.status = status;
    r.body = body;
    r.headers.append(headerPair("Content-Type", "text/plain; charset=utf-8"));
    return r;
}

// Keeps only the size; the bytes are computed piece by piece while sending.
HttpServerResponse HttpServerResponse::generated(qint64 size)
{
    HttpServerResponse r;
    r.generatedSize = size;
    r.headers.append(headerPair("Content-Type", "application/octet-stream"));
    return r;
}

// The request is still read and recorded, but nothing is written back and the connection stays
// open.
HttpServerResponse HttpServerResponse::stalled()
{
    HttpServerResponse r;
    r.stall = true;
    return r;
}

// Appends without replacing, so a name given twice is sent twice. Returns the response itself so
// that calls can be chained.
HttpServerResponse& HttpServerResponse::withHeader(const QByteArray& name, const QByteArray& value)
{
    headers.append(headerPair(name, value));
    return *this;
}

// Index 0 gives 0, while index 256 gives 7936 + 1, whose low byte is 1; without the second term
// the pattern would repeat every 256 bytes.
char HttpServerResponse::generatedByte(qint64 index)
{
    // A pattern that does not repeat on power-of-two boundaries, so a piece
    // written twice or skipped shows up in a comparison.
    return static_cast<char>((index * 31 + index / 251) & 0xff);
}

// Builds the same bytes that a generated response streams, for comparison with what a client
// received.
QByteArray HttpServerResponse::generatedBody(qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        out[i] = generatedByte(i);
    return out;
}

// One client connection: parses requests in turn and streams each answer.
class HttpServer::Connection final : public QObject {
public:
    Connection(HttpServer* server, QTcpSocket* socket)
        : QObject(server)
        , _server(server)
        , _socket(socket)
    {
        // The connection owns the socket and the server owns the connection, so deleting either
        // owner cleans up what is below it.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this] { _onReadyRead(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { _pump(); });
        // Deletion is deferred because this runs inside a signal of the socket, which would be
        // destroyed along with the connection.
        connect(socket, &QTcpSocket::disconnected, this, [this] { deleteLater(); });
    }

    void close()
    {
        // Drops unsent data and closes at once, without waiting for the client.
        _socket->abort();
        deleteLater();
    }

private:
    enum class State { Idle, Answering, Stalled };

    void _onReadyRead()
    {
        _buffer += _socket->readAll();
        _parse();
    }

    void _parse()
    {
        // Requests that arrive during an answer or a stall stay in the buffer. A short answer can
        // finish inside _startAnswer, which sets Idle again and lets the loop go on.
        while (_state == State::Idle) {
            HttpServerRequest request;
            qint64 consumed = 0;
            if (!_tryParse(request, consumed))
                return;
            _buffer.remove(0, consumed);
            _closeAfter = request.header("connection").toLower() == "close";
            // Recorded and announced before dispatch, so a handler already finds this request in
            // the list.
            _server->_requests.append(request);
            emit _server->requestReceived(request);
            _response = _server->_dispatch(request);
            _isHead = request.method == "HEAD";
            // Set before any delay, so that bytes arriving meanwhile are buffered and not parsed
            // as a new request.
            _state = State::Answering;
            if (_response.stall) {
                _state = State::Stalled;
                return;
            }
            if (_response.delayMs > 0) {
                QPointer<Connection> self(this);
                QTimer::singleShot(_response.delayMs, this, [self] {
                    if (self)
                        self->_startAnswer();
                });
                return;
            }
            _startAnswer();
        }
    }

    // Returns false until a whole request is in the buffer.
    bool _tryParse(HttpServerRequest& request, qint64& consumed)
    {
        // A failed try consumes nothing; the next one starts again from the front of the buffer
        // with a fresh request.
        const qsizetype headerEnd = _buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return false;
        const QList<QByteArray> lines = _buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.rawTarget = requestLine.value(1);
        // The target is split before decoding, so an encoded question mark, %3F, stays part of the
        // path.
        const qsizetype q = request.rawTarget.indexOf('?');
        const QByteArray rawPath = q < 0 ? request.rawTarget : request.rawTarget.left(q);
        request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
        if (q >= 0) {
            request.rawQuery = request.rawTarget.mid(q + 1);
            for (const QByteArray& part : request.rawQuery.split('&')) {
                if (part.isEmpty())
                    continue;
                // Only the first equals sign separates, so a=b=c gives key a and value b=c.
                const qsizetype eq = part.indexOf('=');
                if (eq < 0)
                    request.query.append(qMakePair(decodeComponent(part), QString()));
                else
                    request.query.append(qMakePair(decodeComponent(part.left(eq)), decodeComponent(part.mid(eq + 1))));
            }
        }
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            // Only the first colon separates, so a value such as a host with a port stays whole.
            // Lines without a name are passed over.
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            request.headers.append(headerPair(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()));
        }

        qint64 pos = headerEnd + 4;
        if (request.header("transfer-encoding").toLower().contains("chunked")) {
            QByteArray body;
            while (true) {
                const qsizetype lineEnd = _buffer.indexOf("\r\n", pos);
                if (lineEnd < 0)
                    return false;
                bool ok = false;
                // The size is hexadecimal and anything after a semicolon is ignored: 1a;x means 26
                // bytes.
                const qint64 size = _buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
                if (!ok)
                    return false;
                pos = lineEnd + 2;
                if (size == 0) {
                    // After the zero chunk one more line end must arrive: the empty line that
                    // closes a body without trailers.
                    const qsizetype trailerEnd = _buffer.indexOf("\r\n", pos);
                    if (trailerEnd < 0)
                        return false;
                    pos = trailerEnd + 2;
                    break;
                }
                // The extra 2 is the line end after the chunk's data, which pos must also step
                // over.
                if (_buffer.size() < pos + size + 2)
                    return false;
                body += _buffer.mid(pos, size);
                pos += size + 2;
            }
            request.body = body;
        } else {
            // A missing header converts to 0, so a plain GET is complete once its headers are.
            const qint64 length = request.header("content-length").toLongLong();
            if (_buffer.size() < pos + length)
                return false;
            request.body = _buffer.mid(pos, length);
            pos += length;
        }
        consumed = pos;
        return true;
    }

    void _startAnswer()
    {
        const bool generated = _response.generatedSize >= 0;
        // A generated size, even 0, takes precedence over the stored body.
        _bodySize = generated ? _response.generatedSize : _response.body.size();
        _bodySent = 0;

        QByteArray head = "HTTP/1.1 " + QByteArray::number(_response.status) + ' '
            + reasonPhrase(_response.status) + "\r\n";
        for (const auto& h : _response.headers)
            head += h.first + ": " + h.second + "\r\n";
        if (_response.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (!headerListHas(_response.headers, "content-length"))
            head += "Content-Length: " + QByteArray::number(_bodySize) + "\r\n";
        if (_closeAfter)
            head += "Connection: close\r\n";
        head += "\r\n";
        _socket->write(head);
        // HEAD announces the full length in the head above but sends no body, so the size is
        // cleared only after the head is built.
        if (_isHead)
            _bodySize = 0;
        _pump();
    }

    // Writes the next pieces of the body while the socket keeps up.
    void _pump()
    {
        // _bodySize is -1 while a delayed answer waits, so a late bytesWritten from the previous
        // answer cannot send body bytes before the head.
        if (_state != State::Answering || _bodySize < 0)
            return;
        while (_bodySent < _bodySize && _socket->bytesToWrite() < kHighWater) {
            qint64 limit = _bodySize;
            // The head still promises the whole length. With 200000 bytes and a stall after
            // 100000, pieces of 65536 and 34464 go out and the client is left waiting.
            if (_response.stallAfterBytes >= 0)
                limit = std::min(limit, _response.stallAfterBytes);
            if (_bodySent >= limit) {
                _state = State::Stalled;
                return;
            }
            const qint64 n = std::min(kPieceSize, limit - _bodySent);
            QByteArray piece = _response.generatedSize >= 0
                ? _generatedPiece(_bodySent, n)
                : _response.body.mid(_bodySent, n);
            if (_response.chunked)
                piece = QByteArray::number(n, 16) + "\r\n" + piece + "\r\n";
            _socket->write(piece);
            _bodySent += n;
        }
        // The socket is full for now; its next bytesWritten signal calls this method again.
        if (_bodySent < _bodySize)
            return;
        if (_response.stallAfterBytes >= 0 && _response.stallAfterBytes < _bodySize) {
            _state = State::Stalled;
            return;
        }
        if (_response.chunked)
            _socket->write("0\r\n\r\n");
        _bodySize = -1;
        _state = State::Idle;
        if (_closeAfter) {
            // Closes once the queued bytes are written, so the end of the answer is not lost; the
            // disconnected signal then deletes the connection.
            _socket->disconnectFromHost();
            return;
        }
        // Requests already buffered have had their readyRead signal, so no other event is sure to
        // start them.
        if (!_buffer.isEmpty())
            _parse();
    }

    static QByteArray _generatedPiece(qint64 from, qint64 n)
    {
        QByteArray out(n, Qt::Uninitialized);
        for (qint64 i = 0; i < n; ++i)
            out[i] = HttpServerResponse::generatedByte(from + i);
        return out;
    }

    HttpServer* _server;
    QTcpSocket* _socket;
    QByteArray _buffer;
    State _state = State::Idle;
    HttpServerResponse _response;
    bool _closeAfter = false;
    bool _isHead = false;
    qint64 _bodySize = -1;
    qint64 _bodySent = 0;
};

HttpServer::HttpServer(QObject* parent)
    : QObject(parent)
    , _server(new QTcpServer(this))
{
    // Port 0 lets the system choose a free port, so several servers can run side by side. A
    // failure ends the process, since no test could go on.
    if (!_server->listen(QHostAddress::LocalHost, 0))
        qFatal("HttpServer: cannot listen on 127.0.0.1: %s", qPrintable(_server->errorString()));
    connect(_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting clients, so the queue is emptied each time.
        while (QTcpSocket* socket = _server->nextPendingConnection())
            _connections.append(new Connection(this, socket));
    });
}

HttpServer::~HttpServer()
{
    // Aborts the sockets while the server's members still exist. Connections whose deferred
    // deletion has not run are deleted as children by QObject's destructor.
    dropConnections();
}

quint16 HttpServer::port() const { return _server->serverPort(); }

QString HttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QUrl HttpServer::url(const QString& path) const
{
    return QUrl(baseUrl() + path);
}

void HttpServer::on(const QByteArray& method, const QString& path, HttpServerResponse response,
    const QueryMatch& query)
{
    // The handler holds its own copy of the response and returns a fresh copy for each request.
    on(method, path, Handler([response](const HttpServerRequest&) { return response; }), query);
}

void HttpServer::on(const QByteArray& method, const QString& path, Handler handler, const QueryMatch& query)
{
    _routes.push_back(Route{method.toUpper(), path, query, std::move(handler)});
}

void HttpServer::clearRoutes() { _routes.clear(); }

// Gives an empty request when none has arrived.
HttpServerRequest HttpServer::lastRequest() const
{
    return _requests.isEmpty() ? HttpServerRequest{} : _requests.last();
}

void HttpServer::dropConnections()
{
    // The list is emptied first, so nothing that happens during a close can disturb the loop.
    const auto connections = std::exchange(_connections, {});
    for (const QPointer<QObject>& c : connections) {
        if (c)
            static_cast<Connection*>(c.data())->close();
    }
}

HttpServerResponse HttpServer::_dispatch(const HttpServerRequest& request)
{
    // Searched from the newest route back, so a later on() overrides an earlier one for the same
    // request.
    for (auto it = _routes.rbegin(); it != _routes.rend(); ++it) {
        if (it->method != "*" && it->method != request.method)
            continue;
        if (it->path != request.path)
            continue;
        bool queryMatches = true;
        for (const auto& [key, value] : it->query) {
            // Each listed pair must be among the request's values for that key; further parameters
            // do not matter. A route asking for a=1 matches ?a=1&b=2, and also ?a=0&a=1.
            if (!request.queryValues(key).contains(value)) {
                queryMatches = false;
                break;
            }
        }
        if (queryMatches)
            return it->handler(request);
    }
    return HttpServerResponse::json(R"({"message":"no route for this request"})", 404);
}
