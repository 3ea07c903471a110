"""Replies to a notification on the real program: a record written into the record store and
saved through the console's "swb" commands is opened from the notification centre; its reply
action offers quick texts, emojis and dictation. A quick text goes out through the switchboard
once its undo window is over (undo within it sends nothing); a dictated text (scripted with the
console's "dict" commands, in the system's or a chosen language) waits for "send" and its own
undo window and then goes to the record's response section, as does a row of composed emojis;
a dictated text can be retried; with dictation switched off the reply shows the disabled face.
The desktop has no phone to deliver a reply to: the switchboard's endpoint reports the failure
and a typed reply ends in the record's failure events, the reply error toast. No reply text is
ever written to the log."""
import asyncio
import os
import unittest

from png_images import check_reference, differing_share, frame_to_rgba, read_png
from test_popups_notifications import (PopupCase, event, field_bytes, field_fixed32,
                                       field_varint)

RECORD = 0x80000040
POPUP, SCHEDULER, COMMON, CENTRE = RECORD + 1, RECORD + 3, RECORD + 4, RECORD + 5
QUICK_REPLY_1, QUICK_REPLY_2, EMOJI_REPLY, VOICE_REPLY = (RECORD + 6, RECORD + 7, RECORD + 8,
                                                         RECORD + 9)
REPLY_ERROR = RECORD + 10
REFERENCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ref_images", "popups")
QUICK_TEXTS = ["On my way", "Can't talk now"]
HEART = "\u2665"
EMOJIS = ("\u2665", "\u263a", "\u2605", "\u2600", "\u2665\ufe0f")
RESPONSE_EVENT, DELETE_EVENT, VOICE_REPLY_EVENT, SHOW_EVENT = 49, 50, 57, 48

# Screen positions of the faces (the views' own layout).
REPLY_ACTION = (150, 270)
DICTATE, LANGUAGE = (100, 90), (244, 90)
FRENCH = (150, 149)
# Without the dictation tile the fourth tile leads to the composer.
MORE_EMOJIS = (150, 272)
# Without dictation and emojis the fourth tile leads to every quick text, where the fourth one
# stands at the bottom.
MORE_QUICK_TEXTS = FOURTH_QUICK_TEXT = (150, 272)
EMOJI_BUTTONS = [(54, 86), (146, 86), (238, 86)]
COMPOSER_SEND = (221, 208)
QUICK_TEXT_1 = (150, 155)
SEND, RETRY, UNDO = (221, 230), (79, 230), (150, 234)
DISABLED_OK = (150, 244)


def section(section_id, kind, body):
    return field_bytes(4, field_fixed32(1, section_id) + field_bytes(kind, body))


def option(label, *events):
    return field_bytes(2, field_bytes(1, label) + b"".join(field_bytes(2, e) for e in events))


def quick_reply_section(n):
    """The response section of the nth quick text."""
    return QUICK_REPLY_1 if n == 0 else QUICK_REPLY_2 if n == 1 else RECORD + 20 + n


def reply_record(emojis=(HEART,), quick_texts=QUICK_TEXTS):
    """A message notification with a dismiss action and a reply action: two quick texts, one
    emoji and the voice-reply option, each with its response section; a typed reply that fails
    shows the reply error toast of the same record."""
    dismiss = field_bytes(2, field_bytes(1, field_bytes(1, "Dismiss") +
                                         field_bytes(2, event(DELETE_EVENT, RECORD))))
    menu = (field_bytes(1, "Reply") +
            b"".join(option(text, event(RESPONSE_EVENT, quick_reply_section(n)))
                     for n, text in enumerate(quick_texts)) +
            b"".join(option(e, event(RESPONSE_EVENT, EMOJI_REPLY)) for e in emojis) +
            option("Voice", event(VOICE_REPLY_EVENT, VOICE_REPLY)))
    reply = field_bytes(2, field_bytes(2, menu))
    popup = field_bytes(4, field_varint(1, COMMON) + dismiss + reply)
    failed = field_bytes(2, event(SHOW_EVENT, REPLY_ERROR))
    common = (field_bytes(4, "Messages") + field_bytes(5, "Ada") +
              field_bytes(6, "Are you coming to dinner?") + field_varint(7, 1))
    centre = field_varint(1, COMMON) + field_bytes(2, event(SHOW_EVENT, POPUP))
    scheduler = field_varint(1, 0) + field_bytes(2, event(SHOW_EVENT, POPUP))
    return (field_fixed32(1, RECORD) + field_bytes(2, "0.4.5") +
            field_bytes(3, field_fixed32(1, SCHEDULER) + field_bytes(32, scheduler)) +
            section(POPUP, 34, popup) + section(COMMON, 36, common) +
            section(CENTRE, 37, centre) +
            b"".join(section(quick_reply_section(n), 35, field_bytes(1, text))
                     for n, text in enumerate(quick_texts)) +
            section(EMOJI_REPLY, 35, field_bytes(1, HEART)) +
            section(VOICE_REPLY, 35, field_bytes(1, "") + failed) +
            section(REPLY_ERROR, 34, field_bytes(6, field_varint(1, COMMON) +
                                                 field_varint(2, 0))))


class NotificationReplies(PopupCase):
    scenario_timeout = 200

    def seen(self, text):
        return text in self.output()

    def count(self, text):
        return self.output().count(text)

    async def open_notification(self, control, voice_reply=1, emojis=(HEART,),
                                quick_texts=QUICK_TEXTS):
        """The record saved through the console comes up as the centre's toast; the centre's
        list opens from the console and a tap on its tile opens the notification itself."""
        await self.run_console("settings set voice_reply %d 0 0 0" % voice_reply)
        await control.until(lambda: control.frames)
        self.gui.write_record(RECORD, reply_record(emojis, quick_texts))
        await self.run_console("swb rs save %d" % RECORD)
        await control.until(lambda: self.seen(b"Dispatching Popup Show events for record %d" %
                                              RECORD))
        await self.settled(control)
        await self.run_console("popup clear")
        await control.until(lambda: self.seen(b'Discarding popup "Notif-Center".'))
        await self.settled(control)
        await self.run_console("popup show 3")
        await control.until(lambda: self.count(b'Popup "Notif-Center" inserted into queue') >= 2)
        await self.settled(control)
        await self.touch(control, 150, 125)
        await control.until(lambda: self.seen(b'Popup "NotifSingle" inserted into queue'))
        await control.until(lambda: self.seen(b"popup_notif_single.gui"))
        return await self.settled(control)

    async def open_replies(self, control):
        await self.touch(control, *REPLY_ACTION)
        await control.until(lambda: self.seen(b"popup_notif_single_secondary.gui"))
        return await self.settled(control)

    async def dictate(self, control, text, before):
        """The dictation popup over the replies (the `before`th one), scripted from the console:
        listening, then the text as its result, which the popup hands back to the reply."""
        await control.until(lambda: self.count(b'Popup "Dictation" inserted into queue') > before)
        await control.until(lambda: self.count(b"popup_dictation_main.gui") > before)
        await self.run_console('dict set_response "%s"' % text)
        await self.run_console("dict set_state 5")
        await control.until(lambda: self.count(b'Discarding popup "Dictation"') > before)
        await control.until(lambda: self.seen(
            b"Dictation: result of %d bytes, status 0, handed back: yes" % len(text)))

    def assert_shown_among(self, frames, name):
        """One of the frames is the reference: a face that shows only for a while. Returns the
        index of the first frame that shows it."""
        self.assertTrue(frames, name)
        if os.environ.get("OV_UPDATE_REFERENCES") == "1":
            check_reference(self, frames[len(frames) // 2][1], name)
            return len(frames) // 2
        _, _, reference = read_png(os.path.join(REFERENCES, name + ".png"))
        shares = [differing_share(frame_to_rgba(frame), reference) for _, frame in frames]
        self.assertLessEqual(min(shares), 0.01, "%s not among %d frames" % (name, len(frames)))
        return next(index for index, share in enumerate(shares) if share <= 0.01)

    def assert_no_reply_text_logged(self, *texts):
        """The replies' texts appear nowhere in the program's output: the console echo of the
        "dict" command that scripted them aside. The console echoes a line as it is typed, so
        log lines of other threads can fall inside the echo; the text in its quotes is the echo."""
        output = self.output()
        for text in texts:
            echoed = output.count(b'"%s"' % text.encode())
            self.assertLessEqual(echoed, 1, text)
            self.assertEqual(output.count(text.encode()), echoed, text)
        self.assertNoAssertionReports()

    def test_a_quick_text_goes_out_after_its_undo_window(self):
        async def scenario():
            control = await self.gui.start()
            check_reference(self, await self.open_notification(control), "reply_notification")
            check_reference(self, await self.open_replies(control), "reply_options")
            chosen_from = len(control.frames)
            await self.touch(control, *QUICK_TEXT_1)
            await control.until(lambda: self.seen(b"popup_notif_single_response.gui"))
            # Three seconds later the option's events go to the switchboard: its response
            # message reaches the endpoint, which has no phone to send it to on the desktop.
            await control.until(lambda: self.seen(
                b"Dispatching event %d (context %d)" % (RESPONSE_EVENT, QUICK_REPLY_1)),
                timeout=60)
            undo_at = self.assert_shown_among(control.frames[chosen_from:], "reply_quick_text_undo")
            await control.until(lambda: self.seen(
                b"Handling endpoint response message from switchboard router"))
            await control.until(lambda: self.seen(b"NotifSingle: reply of %d bytes sent" %
                                                  len(QUICK_TEXTS[0])))
            # The "Sent" face can come in before the log line that says the reply went: it is
            # looked for in every frame after the undo face.
            sent_from = chosen_from + undo_at + 1
            await control.until(lambda: self.seen(b"Failed servicing Switchboard endpoint: "
                                                  b"event=%d" % RESPONSE_EVENT))
            # "Sent" shows for two seconds, then the popup goes by itself.
            await control.until(lambda: self.seen(b'Discarding popup "NotifSingle"'), timeout=60)
            self.assert_shown_among(control.frames[sent_from:], "reply_sent")
            self.assert_no_reply_text_logged(*QUICK_TEXTS)
        self.run_async(scenario())

    def test_undo_within_the_window_sends_nothing(self):
        async def scenario():
            control = await self.gui.start()
            await self.open_notification(control)
            await self.open_replies(control)
            await self.touch(control, *QUICK_TEXT_1)
            await control.until(lambda: self.seen(b"popup_notif_single_response.gui"))
            await self.touch(control, *UNDO)
            await control.until(lambda: self.count(b"popup_notif_single_secondary.gui") >= 2)
            await control.idle_for(4)
            self.assertNotIn(b"Dispatching event %d" % RESPONSE_EVENT, self.output())
            self.assertNotIn(b"NotifSingle: reply of", self.output())
        self.run_async(scenario())

    def test_a_dictated_reply_reaches_the_response_section_and_can_be_retried(self):
        async def scenario():
            control = await self.gui.start()
            await self.run_console("dict set_override 1")
            await self.open_notification(control)
            await self.open_replies(control)
            await self.touch(control, *DICTATE)
            await self.dictate(control, "Running late", 0)
            await control.until(lambda: self.seen(b"popup_notif_single_response.gui"))
            check_reference(self, await self.settled(control), "reply_dictated_confirm")
            # Not this one: dictation again, and the new text replaces the first.
            await self.touch(control, *RETRY)
            await self.dictate(control, "Be there at eight", 1)
            await control.until(lambda: self.count(b"popup_notif_single_response.gui") >= 2)
            await self.settled(control)
            sent_from = len(control.frames)
            await self.touch(control, *SEND)
            # After the undo window the text goes to the voice-reply option's response section.
            await control.until(lambda: self.seen(b"Sending to record_id: %d, (%d chars)" %
                                                  (RECORD, len("Be there at eight"))),
                                timeout=60)
            self.assert_shown_among(control.frames[sent_from:], "reply_dictated_undo")
            self.assertNotIn(b"Sending to record_id: %d, (%d chars)" %
                             (RECORD, len("Running late")), self.output())
            # The desktop cannot deliver it: back to the options, and the record's failure
            # event brings the reply error toast.
            await control.until(lambda: self.seen(b"Switchboard dispatch failed"))
            await control.until(lambda: self.seen(b'Popup "NotifReplyError" inserted into queue'))
            await control.until(lambda: self.count(b"popup_notif_single_secondary.gui") >= 2)
            self.assert_no_reply_text_logged("Running late", "Be there at eight")
        self.run_async(scenario())

    def test_a_chosen_language_dictates_in_that_language(self):
        async def scenario():
            control = await self.gui.start()
            await self.run_console("dict set_override 1")
            await self.open_notification(control)
            await self.open_replies(control)
            await self.touch(control, *LANGUAGE)
            await control.until(lambda: self.seen(b"popup_dictation_select_language.gui"))
            check_reference(self, await self.settled(control), "reply_language_choice")
            await self.touch(control, *FRENCH)
            # The dictation popup names the chosen language while it listens.
            await control.until(lambda: self.seen(b"popup_dictation_main.gui"))
            top = (0, 0, 300, 130)
            check_reference(self, await self.settled(control, top), "reply_dictation_french", top)
            await self.dictate(control, "Bonne idee", 0)
            await control.until(lambda: self.seen(b"popup_notif_single_response.gui"))
            # Back from the reply drops it: the options again, and nothing was sent.
            await self.settled(control)
            await self.back(control)
            await control.until(lambda: self.count(b"popup_notif_single_secondary.gui") >= 2)
            await control.idle_for(3.5)
            self.assertNotIn(b"Sending to record_id", self.output())
            self.assert_no_reply_text_logged("Bonne idee")
        self.run_async(scenario())

    def test_a_quick_text_past_the_first_three_is_chosen_from_all_of_them(self):
        async def scenario():
            control = await self.gui.start()
            texts = QUICK_TEXTS + ["Yes", "Call you later", "No"]
            await self.open_notification(control, voice_reply=2, emojis=(), quick_texts=texts)
            await self.open_replies(control)
            await self.touch(control, *MORE_QUICK_TEXTS)
            await control.until(lambda: self.seen(b"popup_notif_single_more_quick_texts.gui"))
            check_reference(self, await self.settled(control), "reply_all_quick_texts")
            await self.touch(control, *FOURTH_QUICK_TEXT)
            await control.until(lambda: self.seen(b"popup_notif_single_response.gui"))
            await control.until(lambda: self.seen(
                b"Dispatching event %d (context %d)" % (RESPONSE_EVENT, quick_reply_section(3))),
                timeout=60)
            self.assertNotIn(b"Dispatching event %d (context %d)" %
                             (RESPONSE_EVENT, quick_reply_section(0)), self.output())
        self.run_async(scenario())

    def test_composed_emojis_go_out_as_one_reply(self):
        async def scenario():
            control = await self.gui.start()
            await self.open_notification(control, voice_reply=2, emojis=EMOJIS)
            await self.open_replies(control)
            await self.touch(control, *MORE_EMOJIS)
            await control.until(lambda: self.seen(b"popup_notif_single_more_emojis.gui"))
            await self.settled(control)
            # Three chosen and the second taken back: the reply is the first and the third.
            for button in (EMOJI_BUTTONS[0], EMOJI_BUTTONS[1], EMOJI_BUTTONS[2], EMOJI_BUTTONS[1]):
                await self.touch(control, *button)
                await control.idle_for(0.3)
            check_reference(self, await self.settled(control), "reply_emojis_composed")
            await self.touch(control, *COMPOSER_SEND)
            await control.until(lambda: self.seen(b"popup_notif_single_response.gui"))
            composed = (EMOJIS[0] + EMOJIS[2]).encode()
            await control.until(lambda: self.seen(b"Sending to record_id: %d, (%d chars)" %
                                                  (RECORD, len(composed))), timeout=60)
            await control.until(lambda: self.seen(b'Popup "NotifReplyError" inserted into queue'))
            self.assertEqual(self.output().count(composed), 0)
        self.run_async(scenario())

    def test_dictation_switched_off_shows_its_face_and_returns_to_the_options(self):
        async def scenario():
            control = await self.gui.start()
            await self.open_notification(control, voice_reply=0)
            await self.open_replies(control)
            await self.touch(control, *DICTATE)
            await control.until(lambda: self.seen(b"popup_dictation_disabled.gui"))
            check_reference(self, await self.settled(control), "reply_dictation_off")
            self.assertNotIn(b'Popup "Dictation" inserted into queue', self.output())
            await self.touch(control, *DISABLED_OK)
            await control.until(lambda: self.count(b"popup_notif_single_secondary.gui") >= 2)
        self.run_async(scenario())

    def test_without_voice_reply_there_is_no_dictation_and_back_leaves_the_replies(self):
        async def scenario():
            control = await self.gui.start()
            await self.open_notification(control, voice_reply=2)
            check_reference(self, await self.open_replies(control), "reply_options_no_dictation")
            await self.back(control)
            await control.until(lambda: self.count(b"popup_notif_single.gui") >= 2)
            await self.settled(control)
            await self.back(control)
            await control.until(lambda: self.seen(b'Discarding popup "NotifSingle"'))
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()
