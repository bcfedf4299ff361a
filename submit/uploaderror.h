#pragma once

// LastHttpErrorNo of an upload that got no HTTP answer. An answered failure carries the HTTP status
// instead (401, 500, ...), so these stay negative.
namespace UploadError {
enum : int {
    None = 0,
    NoConnection = -1, // host not found, connection refused, network unreachable
    TlsRefused = -2,   // the server's certificate was not trusted or the TLS handshake failed
    TimedOut = -3,     // no answer within the time limit (60 s)
    NoAnswer = -4,     // anything else: connection dropped, protocol error, TLS not available
    Busy = -6,         // an upload was already in progress; this one was not started
};
}
