#pragma once
// Reads an ESC/POS byte stream back: a readable transcript for golden files
// (text lines as printed, commands in angle brackets, images by size) and
// the images themselves, rebuilt from their bits.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

struct EscPosReading {
    QString transcript;
    std::vector<QImage> rasterImages; // GS v 0
    std::vector<QImage> bitImages;    // ESC * bands joined into one picture
    bool unknownCommand = false;
};

EscPosReading readEscPos(const QByteArray &bytes);
