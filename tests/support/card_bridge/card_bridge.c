/* A virtual smart card in a virtual reader: serves a CAC card emulated by libcacard (its key
 * and certificates from an NSS database) to vsmartcard's vpcd reader driver over TCP.
 * Usage: card_bridge NSS_DB_FOLDER PORT CERT_NICKNAME...
 * vpcd sends each message as a 2-byte big-endian length and the bytes: a 1-byte message is a
 * control (power off, power on, reset, ATR), anything longer a command APDU. The ATR and the
 * response APDUs go back framed the same way. The bridge exits when vpcd closes the socket;
 * stopping it is the card pulled out. */
#include <arpa/inet.h>
#include <libcacard.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

enum { kPowerOff = 0, kPowerOn = 1, kReset = 2, kAtr = 4 };
enum { kMaxMessage = 0xFFFF };

static int ReadAll(int fd, unsigned char *buffer, size_t length) {
    while (length > 0) {
        const ssize_t got = read(fd, buffer, length);
        if (got <= 0)
            return -1;
        buffer += got;
        length -= (size_t)got;
    }
    return 0;
}

static int Send(int fd, const unsigned char *bytes, int length) {
    unsigned char frame[2 + kMaxMessage];
    frame[0] = (unsigned char)(length >> 8);
    frame[1] = (unsigned char)length;
    memcpy(frame + 2, bytes, (size_t)length);
    return write(fd, frame, (size_t)length + 2) == length + 2 ? 0 : -1;
}

static VReader *FirstReader(void) {
    VReaderList *list = vreader_get_reader_list();
    VReaderListEntry *entry = list ? vreader_list_get_first(list) : NULL;
    VReader *reader = entry ? vreader_reference(vreader_list_get_reader(entry)) : NULL;
    if (list)
        vreader_list_delete(list);
    return reader;
}

/* Connects to vpcd on loopback, waiting up to 10 s for pcscd to have it listening. */
static int Connect(int port) {
    struct sockaddr_in address = {.sin_family = AF_INET, .sin_port = htons((uint16_t)port)};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd >= 0 && connect(fd, (struct sockaddr *)&address, sizeof address) == 0)
            break;
        if (fd >= 0)
            close(fd);
        fd = -1;
        if (attempt == 100) {
            perror("card_bridge: connecting to vpcd");
            return -1;
        }
        usleep(100 * 1000);
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: card_bridge NSS_DB_FOLDER PORT CERT_NICKNAME...\n");
        return 2;
    }
    char options[4096];
    int used = snprintf(options, sizeof options,
                        "db=\"sql:%s\" use_hw=no soft=(,Torvel Virtual Card,CAC,", argv[1]);
    for (int i = 3; i < argc && used < (int)sizeof options; ++i)
        used += snprintf(options + used, sizeof options - (size_t)used, ",%s", argv[i]);
    if (used + 2 >= (int)sizeof options) {
        fprintf(stderr, "card_bridge: arguments too long\n");
        return 2;
    }
    strcat(options, ")");
    if (vcard_emul_init(vcard_emul_options(options)) != VCARD_EMUL_OK) {
        fprintf(stderr, "card_bridge: libcacard cannot load the card from %s\n", argv[1]);
        return 1;
    }
    VReader *reader = FirstReader();
    if (!reader || vreader_card_is_present(reader) != VREADER_OK) {
        fprintf(stderr, "card_bridge: no emulated card\n");
        return 1;
    }
    const int fd = Connect(atoi(argv[2]));
    if (fd < 0)
        return 1;

    static unsigned char message[kMaxMessage], response[kMaxMessage];
    /* The ATR of the last power-on: asking for it again must not reset the card. */
    unsigned char atr[64];
    int atr_length = 0;
    for (;;) {
        unsigned char header[2];
        if (ReadAll(fd, header, sizeof header) != 0)
            break;
        const int length = header[0] << 8 | header[1];
        if (ReadAll(fd, message, (size_t)length) != 0)
            break;
        if (length == 1) {
            const int control = message[0];
            if (control == kPowerOff) {
                vreader_power_off(reader);
                atr_length = 0;
            } else if (control == kPowerOn || control == kReset ||
                       (control == kAtr && atr_length == 0)) {
                atr_length = sizeof atr;
                vreader_power_on(reader, atr, &atr_length);
            }
            if (control == kAtr && Send(fd, atr, atr_length) != 0)
                break;
            continue;
        }
        int answer = sizeof response;
        if (vreader_xfr_bytes(reader, message, length, response, &answer) != VREADER_OK) {
            answer = 2;
            response[0] = 0x6F; /* no precise diagnosis */
            response[1] = 0x00;
        }
        if (Send(fd, response, answer) != 0)
            break;
    }
    close(fd);
    vreader_free(reader);
    return 0;
}
