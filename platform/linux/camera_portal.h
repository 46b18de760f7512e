#pragma once
// The desktop's camera portal (org.freedesktop.portal.Camera), through which a sandboxed program
// reaches any camera: asked for the cameras (AccessCamera) and, once allowed, for a PipeWire remote
// that shows them (OpenPipeWireRemote). It is asked only while it is on the session bus; the
// user's answer is awaited, so the first ask may wait for the desktop's question to be answered
// (the window's events are handled meanwhile); the answer, either way, stands for the rest of the
// run, so that the question is not put again and again. A portal that fails the call is no answer:
// it counts as absent and is asked again next time.

struct CameraPortalAnswer {
  enum class Kind {
    Absent,   // no portal (or no session bus): connect to the user's PipeWire directly
    Granted,  // remoteFd is the PipeWire remote to connect to, the caller's to close
    Refused,  // the user (or the desktop's settings) did not allow the cameras
  };
  Kind kind = Kind::Absent;
  int remoteFd = -1;
};

CameraPortalAnswer AskCameraPortal();
