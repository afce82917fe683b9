/* Watches an X display for the window titled TITLE and measures how fast it answers: once the
 * window is mapped it is sent a _NET_WM_PING as a window manager would, the next one 5 ms after
 * each answer, until the window goes or standard input closes. Prints, on CLOCK_MONOTONIC:
 *
 *   shown SECONDS          when the window was mapped
 *   longest MILLISECONDS   the longest wait for an answer (the one still unanswered included)
 *   longest_from SECONDS   when that wait began
 *   pings COUNT            answers received
 *   closed SECONDS         when the window went (if it did)
 *
 *   window_ping TITLE
 *
 * A client answers a ping by sending it back to the root window for the window manager, which
 * alone selects SubstructureRedirect there; the X server delivers such an event to that client
 * only. So this tool takes the window manager's place on a display that has none, and does the
 * little such a display's clients need of one: it maps and configures windows as they ask.
 */
#include <xcb/xcb.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { kPingIntervalMs = 5 };

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
}

/* Whether the window's WM_NAME or _NET_WM_NAME is `title`. */
static int HasTitle(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t net_name,
                    const char* title) {
    const xcb_atom_t names[] = {XCB_ATOM_WM_NAME, net_name};
    for (int i = 0; i < 2; ++i) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, names[i], XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            NULL);
        int match = 0;
        if (reply) {
            const int length = xcb_get_property_value_length(reply);
            match = length == (int)strlen(title) &&
                    memcmp(xcb_get_property_value(reply), title, (size_t)length) == 0;
            free(reply);
        }
        if (match)
            return 1;
    }
    return 0;
}

/* The ping's timestamp is a serial number: a client hands it back unchanged. */
static void SendPing(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t protocols,
                     xcb_atom_t ping, uint32_t serial) {
    xcb_client_message_event_t event;
    memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = ping;
    event.data.data32[1] = serial;
    event.data.data32[2] = window;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char*)&event);
    xcb_flush(connection);
}

/* Grants a configure request as it was asked. */
static void Configure(xcb_connection_t* connection, const xcb_configure_request_event_t* request) {
    static const uint16_t kFields[] = {XCB_CONFIG_WINDOW_X,
                                       XCB_CONFIG_WINDOW_Y,
                                       XCB_CONFIG_WINDOW_WIDTH,
                                       XCB_CONFIG_WINDOW_HEIGHT,
                                       XCB_CONFIG_WINDOW_BORDER_WIDTH,
                                       XCB_CONFIG_WINDOW_SIBLING,
                                       XCB_CONFIG_WINDOW_STACK_MODE};
    const uint32_t given[] = {(uint32_t)request->x, (uint32_t)request->y,  request->width,
                              request->height,      request->border_width, request->sibling,
                              request->stack_mode};
    uint32_t values[7];
    int count = 0;
    for (int i = 0; i < 7; ++i) {
        if (request->value_mask & kFields[i])
            values[count++] = given[i];
    }
    xcb_configure_window(connection, request->window, request->value_mask, values);
    xcb_flush(connection);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: window_ping TITLE\n");
        return 2;
    }
    const char* title = argv[1];
    xcb_connection_t* connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t protocols = Atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = Atom(connection, "_NET_WM_PING");
    const xcb_atom_t net_name = Atom(connection, "_NET_WM_NAME");
    /* The mapping of top-level windows, their requests to be mapped and configured, and the
     * answers to pings. */
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_generic_error_t* error = xcb_request_check(
        connection,
        xcb_change_window_attributes_checked(connection, screen->root, XCB_CW_EVENT_MASK, &mask));
    if (error) {
        fprintf(stderr, "another window manager runs on the display\n");
        free(error);
        xcb_disconnect(connection);
        return 1;
    }
    printf("ready %.6f\n", Now());
    fflush(stdout);

    xcb_window_t window = XCB_WINDOW_NONE;
    double shown = 0, closed = 0, sent = 0, next = 0, longest = 0, longest_from = 0;
    uint32_t serial = 0;
    long answers = 0;
    int waiting = 0;
    struct pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {0, POLLIN, 0}};
    while (!closed) {
        const double now = Now();
        if (window != XCB_WINDOW_NONE && !waiting && now >= next) {
            SendPing(connection, window, protocols, ping, ++serial);
            sent = now;
            waiting = 1;
        }
        if (waiting && now - sent > longest) {
            longest = now - sent;
            longest_from = sent;
        }
        int timeout = window != XCB_WINDOW_NONE && !waiting ? kPingIntervalMs : 20;
        if (poll(fds, 2, timeout) < 0)
            break;
        if (fds[1].revents)
            break; /* standard input closed: the measurement is over */
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(connection)) != NULL) {
            const int type = event->response_type & 0x7F;
            if (type == XCB_MAP_REQUEST) {
                xcb_map_window(connection, ((xcb_map_request_event_t*)event)->window);
                xcb_flush(connection);
            } else if (type == XCB_CONFIGURE_REQUEST) {
                Configure(connection, (xcb_configure_request_event_t*)event);
            } else if (type == XCB_MAP_NOTIFY && window == XCB_WINDOW_NONE) {
                const xcb_window_t mapped = ((xcb_map_notify_event_t*)event)->window;
                if (HasTitle(connection, mapped, net_name, title)) {
                    window = mapped;
                    shown = Now();
                    next = shown;
                }
            } else if (type == XCB_CLIENT_MESSAGE) {
                const xcb_client_message_event_t* message = (xcb_client_message_event_t*)event;
                if (message->type == protocols && message->data.data32[0] == ping &&
                    message->data.data32[1] == serial && message->data.data32[2] == window &&
                    waiting) {
                    const double now_answered = Now();
                    if (now_answered - sent > longest) {
                        longest = now_answered - sent;
                        longest_from = sent;
                    }
                    waiting = 0;
                    ++answers;
                    next = now_answered + kPingIntervalMs / 1000.0;
                }
            } else if ((type == XCB_UNMAP_NOTIFY &&
                        ((xcb_unmap_notify_event_t*)event)->window == window) ||
                       (type == XCB_DESTROY_NOTIFY &&
                        ((xcb_destroy_notify_event_t*)event)->window == window)) {
                closed = Now();
            }
            free(event);
        }
        if (xcb_connection_has_error(connection))
            break;
    }
    if (waiting && Now() - sent > longest && !closed) {
        longest = Now() - sent;
        longest_from = sent;
    }
    if (shown)
        printf("shown %.6f\n", shown);
    printf("longest %.1f\nlongest_from %.6f\npings %ld\n", longest * 1000, longest_from, answers);
    if (closed)
        printf("closed %.6f\n", closed);
    xcb_disconnect(connection);
    return 0;
}
