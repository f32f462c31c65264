#ifndef PARLIX_STUCKREADBREAKER_H
#define PARLIX_STUCKREADBREAKER_H

#include <QMap>
#include <QPair>
#include <QtGlobal>

// Ends a connection that Qt's network thread reads a byte at a time
// without end. Qt 5.15 reads a header line or a chunk-size line with one
// read() per byte until the line ends and does not return to its event
// loop while bytes keep coming; an aborted reply (or a destroyed access
// manager) cannot stop it, and the line grows in memory for as long as the
// server sends. Qt names no socket of a reply, so the connection is found
// by its reading: between two snapshots, an access-manager thread whose
// reads all brought one byte, and the one TCP connection to the reply's
// port whose consumed bytes equal that thread's. That connection (and only
// when it is the only one that fits) is shut down: the thread's next read
// ends the line with an error, Qt closes the socket, and the server sees
// the end. Linux only (/proc/self/task/*/io, TCP_INFO); elsewhere nothing
// is found.
class StuckReadBreaker
{
public:
    StuckReadBreaker() = delete;

    struct Snapshot
    {
        quint16 peerPort = 0;
        // Access-manager threads by id: read calls and bytes read.
        QMap<qint64, QPair<qint64, qint64>> threads;
        // Connections to the port by descriptor: bytes the process took.
        QMap<int, qint64> sockets;
    };

    static Snapshot snapshot(quint16 peerPort);
    // Compares the present with an earlier snapshot and shuts down the
    // connection being read byte by byte; its descriptor, -1 when none (or
    // no single one) fits.
    static int breakStuckRead(const Snapshot &earlier);
};

#endif
