#pragma once

// The VST2 bank record through which the VST3 wrapper stays compatible with
// sessions saved by a VST2 build of the same plug-in: a 160-byte header of
// big-endian fields followed by the state chunk. The VST3 SDK shipped here
// lacks this header, and the wrapper needs only this record. It is included
// from inside the wrapper's own namespace, so it must include nothing itself.

struct fxBank
{
    int chunkMagic;     // 'CcnK'
    int byteSize;       // bytes after this field, chunk included
    int fxMagic;        // 'FBCh': the bank is one opaque chunk
    int version;
    int fxID;           // the plug-in's four-character code
    int fxVersion;
    int numPrograms;
    int currentProgram;
    char future[124];

    union
    {
        struct
        {
            int size;       // chunk bytes
            char chunk[1];  // the chunk runs on past the record's end
        } data;
    } content;
};

static_assert (sizeof (int) == 4, "the bank fields are 32-bit");
static_assert (offsetof (fxBank, content.data.chunk) == 160, "the bank header is 160 bytes");
