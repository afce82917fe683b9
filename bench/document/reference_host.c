// The yardstick for the document benchmark: a native-messaging host that does only what
// reqAppendBuffer and reqReadBuffer need. It reads a frame, finds the base64 member, decodes
// it with OpenSSL's codec onto the end of a growing buffer; it encodes a window of the buffer
// straight into the reply and writes the frame. No checks beyond what keeps it in bounds.
#define _GNU_SOURCE
#include <fcntl.h>
#include <openssl/evp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum {
    kMaxRequest = 1048576,
    kMaxWindow = 524288,
    // The host gives its pipes room for a whole message; so does the yardstick.
    kPipeRoom = 1 << 20,
};

static unsigned char* document;
static size_t document_size;
static size_t document_capacity;

static int ReadAll(void* data, size_t size) {
    char* p = data;
    while (size > 0) {
        const ssize_t n = read(STDIN_FILENO, p, size);
        if (n <= 0)
            return 0;
        p += n;
        size -= (size_t)n;
    }
    return 1;
}

static int WriteAll(const void* data, size_t size) {
    const char* p = data;
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, p, size);
        if (n <= 0)
            return 0;
        p += n;
        size -= (size_t)n;
    }
    return 1;
}

// The integer after `"name":` in the text, 0 when absent.
static long Number(const char* text, size_t length, const char* name) {
    const char* found = memmem(text, length, name, strlen(name));
    return found ? strtol(found + strlen(name), NULL, 10) : 0;
}

static size_t Append(const char* text, size_t length) {
    const char* data = memmem(text, length, "\"data\":\"", 8);
    if (!data)
        return 0;
    data += 8;
    const char* end = memchr(data, '"', (size_t)(text + length - data));
    if (!end)
        return 0;
    const size_t chars = (size_t)(end - data);
    const size_t needed = document_size + chars / 4 * 3;
    if (needed > document_capacity) {
        document_capacity = needed + needed / 2;
        document = realloc(document, document_capacity);
        if (!document)
            exit(1);
    }
    const int got =
        EVP_DecodeBlock(document + document_size, (const unsigned char*)data, (int)chars);
    if (got < 0)
        return 0;
    size_t bytes = (size_t)got;
    if (chars > 0 && data[chars - 1] == '=')
        --bytes;
    if (chars > 1 && data[chars - 2] == '=')
        --bytes;
    document_size += bytes;
    return bytes;
}

int main(void) {
    fcntl(STDIN_FILENO, F_SETPIPE_SZ, kPipeRoom);
    fcntl(STDOUT_FILENO, F_SETPIPE_SZ, kPipeRoom);
    char* request = malloc(kMaxRequest + 1);
    // Room for the length field, the reply's members and a whole window's text.
    char* reply = malloc(4 + 128 + (kMaxWindow + 2) / 3 * 4);
    if (!request || !reply)
        return 1;
    for (;;) {
        uint32_t length;
        if (!ReadAll(&length, sizeof length))
            return 0;
        if (length > kMaxRequest || !ReadAll(request, length))
            return 1;
        request[length] = '\0';
        const long generation = Number(request, length, "\"generation\":");
        char* text = reply + 4;
        size_t size;
        if (memmem(request, length, "\"reqAppendBuffer\"", 17)) {
            Append(request, length);
            size = (size_t)sprintf(text, "{\"replAppendBuffer\":{\"generation\":%ld}}", generation);
        } else if (memmem(request, length, "\"reqReadBuffer\"", 15)) {
            const long offset = Number(request, length, "\"offset\":");
            long count = Number(request, length, "\"size\":");
            if (offset < 0 || (size_t)offset >= document_size)
                return 1;
            if (count > (long)(document_size - (size_t)offset))
                count = (long)(document_size - (size_t)offset);
            if (count < 0 || count > kMaxWindow)
                return 1;
            size = (size_t)sprintf(text, "{\"replReadBuffer\":{\"generation\":%ld,\"data\":\"",
                                   generation);
            size +=
                (size_t)EVP_EncodeBlock((unsigned char*)text + size, document + offset, (int)count);
            memcpy(text + size, "\"}}", 3);
            size += 3;
        } else {
            size = 2;
            memcpy(text, "{}", 2);
        }
        const uint32_t field = (uint32_t)size;
        memcpy(reply, &field, sizeof field);
        if (!WriteAll(reply, 4 + size))
            return 1;
    }
}
