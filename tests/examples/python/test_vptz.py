"""The module vptz against a real service; python_test starts what it needs."""

from __future__ import annotations

import gc
import sys
import threading
import time
import unittest
from typing import Callable, List, Optional, Tuple, Union

import vptz
from support import SECONDS, Connected, sockets, stopped, wait_until


STATUS = b"\x0a\x0aget_status"  # a VptzCommand with that method_name


class LifecycleTest(unittest.TestCase):
    def test_version(self) -> None:
        self.assertEqual(vptz.Client().version(), "0.1.0")

    def test_an_address_without_a_broker_is_a_connection_error(self) -> None:
        with self.assertRaises(ConnectionError):
            vptz.Client().connect("x", "unix:/nonexistent/bus.sock")

    def test_a_command_without_a_connection_says_so(self) -> None:
        with self.assertRaises(vptz.VptzError) as caught:
            vptz.Client().status()
        self.assertEqual((caught.exception.code, caught.exception.name), (-1, "not_sent"))

    def test_the_context_manager_leaves_the_bus(self) -> None:
        with vptz.Client() as client:
            client.connect("context")
            self.assertEqual(client.status(), 0)
        with self.assertRaises(vptz.VptzError):
            client.status()


    def test_what_a_client_is_told_before_it_connects(self) -> None:
        client = vptz.Client()
        calls: List[Callable[[], object]] = [
            lambda: client.subscribe("update_devices", print), lambda: client.subscribe_all(print),
            lambda: client.call("get_status", STATUS), lambda: client.call_async("get_status", STATUS, print)]
        for call in calls:
            for _ in range(100):  # and it takes no place from the subscriptions
                with self.assertRaises(vptz.VptzError) as caught:
                    call()
                self.assertEqual(caught.exception.name, "EINVAL")
        self.assertGreater(client.device_count(), 0)

    def test_a_text_that_a_nul_character_would_cut_off_is_an_error_of_value(self) -> None:
        client = vptz.Client()
        calls: List[Callable[[], object]] = [
            lambda: client.connect("a\0b"), lambda: client.connect("a", "unix:/a\0b"),
            lambda: client.subscribe("a\0b", print), lambda: client.unsubscribe("a\0b"),
            lambda: client.call("a\0b"), lambda: client.call_async("a\0b", b"", print)]
        for call in calls:
            with self.assertRaisesRegex(ValueError, "holds a NUL character"):
                call()


class DevicesTest(Connected):
    def test_devices_are_listed_with_their_profiles(self) -> None:
        devices = self.client.devices()
        self.assertEqual(len(devices), self.client.device_count())
        camera = devices[0]
        self.assertEqual(camera.protocol, "ONVIF")
        self.assertEqual(camera.ptz_list[0].node, "ptz0")
        self.assertEqual([media.node for media in camera.media_list], ["main", "sub"])
        self.assertEqual(camera.ptz_list[0].pan.position_range, (-170.0, 170.0))
        self.assertGreater(len(camera.ptz_list[0].presets), 0)

    def test_an_unknown_device_is_an_error_of_lookup(self) -> None:
        with self.assertRaises(vptz.UnknownDeviceError) as caught:
            self.client.device(4711)
        self.assertIsInstance(caught.exception, LookupError)
        self.assertIsInstance(caught.exception, vptz.VptzError)
        self.assertEqual(str(caught.exception), "the database has no device 4711 (not_sent, -1)")

    def test_devices_are_looked_up_by_protocol(self) -> None:
        self.assertEqual([one.id for one in self.client.devices_by_protocol("ONVIF")],
                         [one.id for one in self.client.devices() if one.protocol == "ONVIF"])
        self.assertEqual(self.client.devices_by_protocol("onvif"), [])

    def test_rows_are_counted(self) -> None:
        profile = self.camera.ptz_list[0]
        self.assertEqual(self.client.ptz_count(1), len(self.camera.ptz_list))
        self.assertEqual(self.client.media_count(1), len(self.camera.media_list))
        self.assertEqual(self.client.preset_count(profile.id), len(profile.presets))

    def test_profiles_are_found_by_their_ids(self) -> None:
        for profile in self.camera.ptz_list:
            found = self.camera.ptz(profile.id)
            self.assertEqual(found and found.node, profile.node)
        for media in self.camera.media_list:
            self.assertEqual(repr(self.camera.media(media.id)), repr(media))
        self.assertIsNone(self.camera.ptz(4711))

    def test_a_device_keeps_its_client_alive(self) -> None:
        client = vptz.Client()
        client.connect("short-lived")
        camera = client.devices()[0]
        del client
        gc.collect()
        camera.stop()

    def test_neither_record_nor_repr_shows_credentials(self) -> None:
        self.assertFalse(hasattr(self.camera, "authorization"))
        self.assertEqual(repr(self.camera), "<vptz.Device 1 ONVIF>")


class MotionTest(Connected):
    def position(self) -> vptz.Axis:
        return self.client.ptz_profile(1, "ptz0").pan

    def test_a_camera_moves_to_a_position_and_stops_there(self) -> None:
        self.camera.absolute_move(pan=5.0, pan_speed=80.0)
        self.assertTrue(wait_until(lambda: self.position().position == 5.0 and self.position().speed == 0.0))

    def test_a_continuous_move_is_stopped(self) -> None:
        self.camera.continuous_move(pan=-20.0)
        self.camera.stop()
        self.assertTrue(wait_until(lambda: self.position().speed == 0.0))

    def test_a_refusal_carries_its_code(self) -> None:
        with self.assertRaises(vptz.VptzError) as caught:
            self.camera.absolute_move(pan=999.0)
        self.assertEqual((caught.exception.code, caught.exception.name), (-1006, "out_of_range"))
        self.assertEqual(str(caught.exception),
                         "refused by the service: a value is out of range (out_of_range, -1006)")

    def test_a_profile_that_is_not_there_is_refused(self) -> None:
        with self.assertRaises(vptz.VptzError):
            self.camera.stop(idx=9)


class ProfilesTest(Connected):
    def test_a_profile_asked_for_alone_has_its_id_and_its_token(self) -> None:
        stored = self.camera.ptz_list[0]
        live = self.client.ptz_profile(self.camera.id, stored.node)
        self.assertEqual((live.id, live.node), (stored.id, stored.node))
        for media in self.camera.media_list:
            alone = self.client.media_profile(self.camera.id, media.node)
            self.assertEqual((alone.id, alone.node), (media.id, media.node))

    def test_live_state_is_loaded_into_the_lists(self) -> None:
        self.assertEqual(self.camera.load_ptz_profiles(), len(self.camera.ptz_list))
        self.assertIsNotNone(self.camera.ptz_list[0].pan.position)
        self.assertEqual(self.camera.load_media_profiles(), len(self.camera.media_list))

    def test_every_record_shows_what_it_is(self) -> None:
        profile, media = self.camera.ptz_list[0], self.camera.media_list[0]
        self.assertRegex(repr(profile), r"^<vptz.PtzProfile 1 'ptz0' pan .*, tilt .*, zoom .*>$")
        self.assertRegex(repr(profile.pan), r"^<vptz.Axis at .*, speed .*>$")
        self.assertRegex(repr(profile.presets[0]), r"^<vptz.Preset \d+ '.*'>$")
        self.assertRegex(repr(media), r"^<vptz.MediaProfile 1 'main' [\d.?]+ x [\d.?]+>$")
        self.assertEqual(repr(vptz.SerialDeviceParams(name="Choir", port="/dev/ttyS0")),
                         "<vptz.SerialDeviceParams 'Choir' '/dev/ttyS0'>")
        mapping = vptz.NATMapping()
        mapping.text1 = "rtsp://user:secret@host/a"
        self.assertEqual(repr(mapping), "<vptz.NATMapping 'rtsp://host/a' '' '' '' '' '' 0 0>")

    def test_no_record_shows_a_password(self) -> None:
        params = vptz.NetworkDeviceParams(name="Hall", address="http://user:secret@host/", user="user",
                                          password="secret")
        self.assertEqual(repr(params), "<vptz.NetworkDeviceParams 'Hall' 'http://host/'>")


class SignalsTest(Connected):
    def test_a_signal_reaches_its_callback_while_other_threads_run(self) -> None:
        arrived = threading.Event()
        payloads: List[bytes] = []

        def on_finish(payload: bytes) -> None:
            payloads.append(payload)
            arrived.set()

        self.client.subscribe("finish/search_device", on_finish)
        self.client.search()
        self.assertTrue(arrived.wait(SECONDS))
        self.assertEqual(vptz.search_result(payloads[0]), 0)
        self.client.unsubscribe("finish/search_device")

    def test_a_callback_that_raises_harms_nobody(self) -> None:
        arrived = threading.Event()

        def on_finish(payload: bytes) -> None:
            arrived.set()
            raise ValueError("of the application's own")

        unraisable: List[object] = []
        before, sys.unraisablehook = sys.unraisablehook, unraisable.append
        self.addCleanup(setattr, sys, "unraisablehook", before)
        self.client.subscribe("finish/search_device", on_finish)
        self.client.search()
        self.assertTrue(arrived.wait(SECONDS))
        self.assertTrue(wait_until(lambda: unraisable))
        self.assertEqual(self.client.status(), 0)

    def test_all_signals_arrive_with_their_names(self) -> None:
        signals: List[Tuple[str, bytes]] = []
        self.client.subscribe_all(lambda name, payload: signals.append((name, payload)))
        self.client.search()
        self.assertTrue(wait_until(lambda: "finish/search_device" in [name for name, _ in signals]))
        self.client.unsubscribe_all()
        signals.clear()
        self.client.search(wait=True)
        self.assertEqual(signals, [])

    def test_what_one_client_ends_does_not_come_to_another(self) -> None:
        names: List[str] = []
        self.client.subscribe_all(lambda name, payload: None)
        self.client.unsubscribe_all()
        other = vptz.Client()
        other.connect("python-test-other")
        self.addCleanup(other.disconnect)
        other.subscribe_all(lambda name, payload: names.append(name))
        for _ in range(3):
            self.assertEqual(self.client.search(wait=True), 0)
        self.assertTrue(wait_until(lambda: names.count("finish/search_device") >= 3))
        self.assertEqual(names.count("finish/search_device"), 3)
        other.unsubscribe_all()

    def test_the_end_of_a_search_is_told_as_a_number(self) -> None:
        results: List[Optional[int]] = []
        self.client.subscribe_search_finish(results.append)
        self.assertEqual(self.client.search(wait=True), 0)
        self.assertTrue(wait_until(lambda: results == [0]))
        self.client.unsubscribe_search_finish()

    def test_an_update_is_told_as_a_device_or_none(self) -> None:
        updated: List[Optional[int]] = []
        self.client.subscribe_updates(updated.append)
        self.camera.set_home()
        self.client.update_device_info(1)
        self.camera.logout()
        self.camera.login("admin", "admin")
        self.assertTrue(wait_until(lambda: updated))
        self.client.unsubscribe_updates()

    def test_payloads_are_decoded(self) -> None:
        self.assertEqual(vptz.search_result(b"\x08\x03"), 3)
        self.assertEqual(vptz.search_result(b"\x08\x8d\xf8\xff\xff\xff\xff\xff\xff\xff\x01"), -1011)
        self.assertIsNone(vptz.search_result(b""))
        self.assertEqual(vptz.updated_device(b"\x48\x07"), 7)
        self.assertIsNone(vptz.updated_device(b""))

    def test_a_subscription_that_nobody_has_cannot_be_ended(self) -> None:
        with self.assertRaises(vptz.VptzError) as caught:
            self.client.unsubscribe("update_devices")
        self.assertEqual(caught.exception.name, "ENOENT")


    def test_a_subscription_that_nobody_has_is_told_when_there_is_no_room_for_another(self) -> None:
        subscribed: List[str] = []
        with self.assertRaisesRegex(RuntimeError, "too many subscriptions"):
            for number in range(100):
                self.client.subscribe(f"signal{number}", print)
                subscribed.append(f"signal{number}")
        with self.assertRaises(vptz.VptzError) as caught:
            self.client.unsubscribe("update_devices")
        self.assertEqual(caught.exception.name, "ENOENT")
        self.client.unsubscribe_all()
        for signal in subscribed:
            self.client.unsubscribe(signal)

    def test_a_subscription_that_fails_leaves_another_threads_of_that_signal_alone(self) -> None:
        called: List[str] = []
        subscribed: List[str] = []
        one_has_failed = threading.Event()

        def subscribe(name: str) -> None:
            try:
                self.client.subscribe("finish/search_device", lambda payload: called.append(name))
                subscribed.append(name)
            except vptz.VptzError:
                one_has_failed.set()

        threads = [threading.Thread(target=subscribe, args=(name,)) for name in ("one", "other")]
        with stopped("BROKER"):
            for thread in threads:
                thread.start()
            self.assertTrue(one_has_failed.wait(SECONDS))
        for thread in threads:
            thread.join()
        self.assertEqual(len(subscribed), 1)
        self.client.search(wait=True)
        self.assertTrue(wait_until(lambda: called))
        self.assertEqual(set(called), set(subscribed))
        self.client.unsubscribe("finish/search_device")

    def test_the_end_of_a_callback_may_subscribe(self) -> None:
        names: List[str] = []
        client = self.client

        class Callback:
            def __call__(self, payload: bytes) -> None: ...

            def __del__(self) -> None:
                client.subscribe("finish/search_device", lambda payload: names.append("finish/search_device"))

        self.client.subscribe("other", Callback())
        self.client.unsubscribe("other")
        self.client.search(wait=True)
        self.assertTrue(wait_until(lambda: names))
        self.client.unsubscribe("finish/search_device")


class RawCallTest(Connected):
    def test_a_call_returns_the_response(self) -> None:
        self.assertEqual(vptz.search_result(self.client.call("get_status", STATUS)), 0)

    def test_a_method_that_does_not_exist_is_refused_in_the_response(self) -> None:
        self.assertEqual(vptz.search_result(self.client.call("no_such_method")), -1001)

    def test_a_call_that_fails_raises(self) -> None:
        with stopped("SERVICE"), self.assertRaises(vptz.VptzError) as caught:
            self.client.call("get_status", timeout=1)
        self.assertEqual(caught.exception.name, "ETIMEDOUT")

    def answer(self, method: str, timeout: int = 0) -> Union[bytes, vptz.VptzError]:
        answers: List[Union[bytes, vptz.VptzError]] = []
        self.client.call_async(method, STATUS, answers.append, timeout)
        self.assertTrue(wait_until(lambda: answers))
        return answers[0]

    def test_an_asynchronous_call_is_answered(self) -> None:
        reply = self.answer("get_status")
        assert isinstance(reply, bytes)
        self.assertEqual(vptz.search_result(reply), 0)

    def test_an_asynchronous_call_that_fails_is_told_its_error(self) -> None:
        with stopped("SERVICE"):
            error = self.answer("get_status", timeout=1)
        assert isinstance(error, vptz.VptzError)
        self.assertEqual(error.name, "ETIMEDOUT")

    def test_more_calls_than_places_can_be_made_one_after_the_other(self) -> None:
        for _ in range(100):
            self.answer("get_status")


class WaitingTest(Connected):
    def test_a_search_is_waited_for(self) -> None:
        self.client.remove_device(self.client.devices()[1].id)
        self.assertEqual(self.client.search(wait=True), 1)
        again = self.client.wait_for_device(lambda device: device.id != 1)
        self.assertNotEqual(again.id, 1)

    def test_a_device_is_waited_for_by_its_id(self) -> None:
        self.assertEqual(self.client.wait_for_device(1).id, 1)

    def test_what_does_not_come_is_a_time_out(self) -> None:
        with self.assertRaises(vptz.VptzError) as caught:
            self.client.wait_for_device(4711, limit=0.2)
        self.assertEqual(caught.exception.name, "ETIMEDOUT")

    def test_a_service_that_does_not_answer_is_the_last_failure(self) -> None:
        with stopped("SERVICE"), self.assertRaises(vptz.VptzError) as caught:
            vptz.Client().wait_for_service(limit=0.2)
        self.assertEqual(caught.exception.name, "not_sent")

    def test_a_camera_is_waited_for_until_it_stands_still(self) -> None:
        self.camera.absolute_move(pan=12.0, pan_speed=60.0)
        profile = self.camera.wait_until_still()
        self.assertEqual((profile.id, profile.pan.position), (self.camera.ptz_list[0].id, 12.0))

    def test_a_pause_lies_between_the_first_two_readings(self) -> None:
        begin = time.monotonic()
        self.camera.wait_until_still()
        self.assertGreaterEqual(time.monotonic() - begin, 0.1)
        self.camera.wait_until_still(limit=0)
        self.camera.wait_until_still(limit=-1)

    def test_a_camera_that_moves_on_is_a_time_out(self) -> None:
        self.camera.continuous_move(pan=-0.5)
        self.addCleanup(self.camera.stop)
        with self.assertRaises(vptz.VptzError) as caught:
            self.camera.wait_until_still(limit=0.3)
        self.assertEqual(caught.exception.name, "ETIMEDOUT")

    def test_a_profile_that_is_not_in_the_list_is_an_error_of_index(self) -> None:
        with self.assertRaises(IndexError):
            self.camera.wait_until_still(idx=3)


class ThreadsTest(Connected):
    def test_threads_share_a_client_and_its_connection(self) -> None:
        connections = sockets()
        failures: List[BaseException] = []

        def use() -> None:
            try:
                for _ in range(50):
                    self.client.status()
                    self.client.device(1)
            except BaseException as error:
                failures.append(error)

        threads = [threading.Thread(target=use) for _ in range(4)]
        for thread in threads:
            thread.start()
        for _ in range(50):
            self.camera.stop()
        for thread in threads:
            thread.join()
        self.assertEqual(failures, [])
        self.assertEqual(sockets(), connections)

    def test_the_end_of_a_client_leaves_the_database_to_others(self) -> None:
        other = vptz.Client()
        other.version()
        del other
        gc.collect()
        self.assertEqual(self.client.device(1).id, 1)

    def test_a_callback_makes_calls(self) -> None:
        results: List[int] = []
        self.client.subscribe("finish/search_device", lambda payload: results.append(self.client.status()))
        self.client.search(wait=True)
        self.assertTrue(wait_until(lambda: results == [0]))


class OtherCommandsTest(Connected):
    def test_power_is_switched(self) -> None:
        self.assertEqual(self.client.power_status(), 1)
        self.client.power_off()
        self.assertEqual(self.client.power_status(), 0)
        self.client.power_on()

    def test_a_picture_is_set(self) -> None:
        self.camera.set_imaging_settings(brightness=70.0)
        self.assertEqual(self.client.media_profile(1, "main").brightness, 70.0)

    def test_an_address_is_mapped(self) -> None:
        self.client.enable_nat(1, vptz.NATType.MEDIA)
        inside = self.client.device(1).media_list[0]
        self.assertNotEqual(inside.nat_url, "")
        self.client.disable_nat(1, vptz.NATType.MEDIA)

    def test_a_picture_is_set_by_single_values(self) -> None:
        media = self.camera.media_list[0]
        self.client.set_contrast(media.id, 41.0)
        self.camera.set_sharpness(42.0, idx=1)
        live = self.client.media_profile(1, media.node)
        self.assertEqual((live.contrast, live.sharpness), (41.0, 42.0))

    def test_ids_name_the_node(self) -> None:
        profile = self.camera.ptz_list[0]
        self.client.absolute_pan_move(profile.id, -7.0, 60.0)
        self.assertEqual(self.client.wait_until_still(1, profile.node).pan.position, -7.0)
        self.client.set_preset(profile.id, "Left", "from-python")
        self.client.goto_preset(profile.id, "from-python")
        self.client.remove_preset(profile.id, "from-python")

    def test_a_serial_device_is_added_and_its_line_set(self) -> None:
        self.client.add_usb_tty("/dev/ttyUSB7")
        params = vptz.SerialDeviceParams(name="Serial", line="rs232", baud_rate=9600, unit=1, port="/dev/ttyUSB7")
        self.client.declare_device("RS232", params)
        device = self.client.wait_for_device(lambda one: one.protocol == "RS232")
        self.client.update_all_rs232_devices("/dev/ttyUSB7", 19200, 1, 0)
        params.name = "Serial again"
        device.update(params)
        self.client.remove_device(device.id)
        self.client.remove_usb_tty("/dev/ttyUSB7")

    def test_the_other_block_of_parameters_is_an_error_of_value(self) -> None:
        with self.assertRaises(ValueError):
            self.client.declare_device("RS232", vptz.NetworkDeviceParams())
        with self.assertRaises(ValueError):
            self.client.declare_device("ONVIF", vptz.SerialDeviceParams())

    def test_a_slave_is_coupled_and_reset_is_switched(self) -> None:
        slave = self.client.devices()[1]
        self.camera.set_slave(slave.address, "admin", "admin")
        self.camera.set_slave("", "", "")
        self.client.enable_reset_2p0()
        self.client.disable_reset_2p0()

    def test_a_time_out_that_is_not_above_0_is_the_configured_one(self) -> None:
        self.assertEqual([self.client.timeout(seconds) for seconds in (0, 3, -1)], [10, 3, 10])
        self.camera.stop(timeout=-1)
        self.client.stop(self.camera.ptz_list[0].id, timeout=-1)


if __name__ == "__main__":
    unittest.main()
