// The popup manager's debug commands.
#include "popups/ovgui_popups_debug.h"

#include <cstring>

#include "appmgmt/ovpubdnt_app.h"
#include "gui/ovgui_popupmgr.h"

// Copies the request out of the payload, makes the one popup manager call it selects and sends
// back the answer record. An unknown operation is answered too, with status 2, so the sender gets
// a reply for every request. Answer fields that an operation does not fill stay zero.
void Ovgui_Popups_HandleDebugCommand(const void *payload) {
    sPopupDebugRequest request = {};
    if (payload) memcpy(&request, payload, sizeof request);
    sPopupDebugAnswer answer = {};
    switch (request.operation) {
    case kPopupDebugHide:
        answer.status = Ovgui_Popupmgr_ShowById(request.id, false);
        break;
    case kPopupDebugShow:
        answer.status = Ovgui_Popupmgr_ShowById(request.id, true);
        break;
    case kPopupDebugShortcut:
        answer.status = Ovgui_Popupmgr_ShowShortcut(request.id, request.value);
        break;
    // Here the id field is a position in the queue, not a popup id.
    case kPopupDebugQueueEntry: {
        const PopupDescriptor *descriptor = nullptr;
        uint16_t flags = 0;
        uint8_t priority = 0;
        answer.status = Ovgui_Popupmgr_GetQueueEntry(request.id, &descriptor, &flags, &priority);
        // Widened to 64 bits so that the record keeps its layout whatever the pointer size.
        answer.descriptor = (uint64_t)(uintptr_t)descriptor;
        answer.flags = flags;
        answer.priority = priority;
        break;
    }
    case kPopupDebugClear:
        answer.status = Ovgui_Popupmgr_ClearQueue();
        break;
    default:
        answer.status = 2;
        break;
    }
    Ovpubdnt_App_DebugCommandResult(&answer, sizeof answer);
}
