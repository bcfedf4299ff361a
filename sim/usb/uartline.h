#pragma once

#include <QByteArray>

// What a UART receives from another that sends 8N1 frames: each frame is sampled in the middle of the
// receiver's own bit times from the falling edge of its start bit, the line idle (high) around the bytes.
// Rates a few per cent apart still frame every byte; further apart the receiver assembles other bytes,
// as a real line would. framingErrors counts frames whose stop bit was sampled low.
QByteArray receiveUartFrames(const QByteArray &sent, double senderBaud, double receiverBaud,
                             int *framingErrors = nullptr);
