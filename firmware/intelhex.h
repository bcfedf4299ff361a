#pragma once

#include <cstdint>
#include <cstdio>

// Results of ReadIntelHexFile.
enum IntelHexResult : int {
    IntelHexRead = 0,       // read up to its end record
    IntelHexCorrupt = 1,    // a bad line or record, or no end record
    IntelHexUnopenable = 2, // the file cannot be opened
};

// Reads an Intel HEX file into image (imageSize bytes; byte i holds address i). Only bytes that data
// records give are written; a data record not wholly inside the image is passed over. *lowest and *highest
// receive the first and last address (inclusive) of the stored data, 0xFFFFFFFF and 0 when none was
// stored. *startAddress (may be null) receives the value of a start segment address record. On result 1
// the image and both addresses hold whatever was stored before the fault.
int ReadIntelHexFile(const char *fileName, uint8_t *image, uint32_t imageSize, uint32_t *highest, uint32_t *lowest,
                     uint32_t *startAddress);

// The same reader on an open stream (a file or an fmemopen buffer); result 0 or 1.
int readIntelHexStream(std::FILE *file, uint8_t *image, uint32_t imageSize, uint32_t *highest, uint32_t *lowest,
                       uint32_t *startAddress);
