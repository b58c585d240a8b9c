// The ffmpeg command lines of captures: encoding pictures, and joining pictures and sound.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zep {

class ChildProcess;

// ffmpeg reads a name beginning with '-' as an option and "proto:..." as a protocol; the
// file: prefix makes any user-given name a plain file.
std::string FileUrl(const std::string& path);

bool IsWebm(const std::string& out);

// Encodes raw BGRA frames of size ("WxH") at fps from its input into out: H.264 (VP9
// for .webm). The H.264 stream is cut into closed groups of one second that start on
// whole seconds and keep no state from one group to the next, so pieces of the show
// encoded apart and joined are the very stream of one encoding of it.
// qp is the H.264 quantiser (as ffmpeg's -qp): a constant one, since a rate control
// such as -crf carries state from one group to the next and pieces would no longer join
// into the same stream. VP9 keeps its own setting. A `mark` is written as the file's
// comment (the piece's place in the show).
std::vector<std::string> EncodeCommand(const std::string& size, int fps, const std::string& out, int qp = 23,
                                       const std::string& mark = "");
// The quantiser of captures that do not name one: 23 up to 640x480 as always, 18 for
// larger pictures, which a video site encodes again (the show at 1080p in some 24 Mbit/s).
int DefaultQuantiser(uint32_t width, uint32_t height);

// Encodes raw sound (interleaved stereo 16-bit samples at 44100 Hz) from its input into
// out, a file of out's container (.mp4, .mkv, .webm): the sound JoinPicturesAndSound would
// make of the same samples, made while the pictures are drawn.
std::vector<std::string> SoundEncodeCommand(const std::string& out);
// Encodes the sound of a WAV file into out, as SoundEncodeCommand does, so that a join
// copies it where it would encode it after the pictures.
std::vector<std::string> WavEncodeCommand(const std::string& wav, const std::string& out);
// The nice increment of encoders, which must not take processors from the drawing.
inline constexpr int kEncoderNice = 10;
// What an ffmpeg run with kept errors said last, to follow a message: " (ffmpeg: LINE;
// LINE)", or empty.
std::string FfmpegSaid(const ChildProcess& ffmpeg);

// Joins the video of the pieces, in order, with the sound of `sound` into out, copying the
// pictures and encoding the sound of a WAV file (AAC; Opus for .webm), or copying a sound
// already encoded (soundEncoded). With one piece it is read as it is; several are read
// through a list written to listFile. On -1, *problem (when given) says why: ffmpeg's
// status and its last error line, or the list's write error.
int JoinPicturesAndSound(const std::vector<std::string>& pieces, const std::string& sound, const std::string& out,
                         const std::string& listFile, std::string* problem = nullptr, bool soundEncoded = false);

}  // namespace zep
