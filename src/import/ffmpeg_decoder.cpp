// FFmpeg, only for what libsndfile cannot read: AAC (and ALAC) in MP4/M4A, and ADTS AAC streams.
#include "import/decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string errorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// The demuxers FFmpeg is asked for: MP4 and its kin (one demuxer, "mov,mp4,m4a,3gp,3g2,mj2"), and ADTS.
bool takenFromFfmpeg(const AVInputFormat* format)
{
    return std::strstr(format->name, "mp4") || std::strcmp(format->name, "aac") == 0;
}

// One sample of a decoded frame as a double in [-1, 1).
double sampleAt(const AVFrame* frame, int channel, int index)
{
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const int channels = frame->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format);
    const uint8_t* data = frame->extended_data[planar ? channel : 0];
    const int at = planar ? index : index * channels + channel;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        return (data[at] - 128) / 128.0;
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const int16_t*>(data)[at] / 32768.0;
    case AV_SAMPLE_FMT_S32:
        return reinterpret_cast<const int32_t*>(data)[at] / 2147483648.0;
    case AV_SAMPLE_FMT_S64:
        return double(reinterpret_cast<const int64_t*>(data)[at]) / 9223372036854775808.0;
    case AV_SAMPLE_FMT_FLT:
        return reinterpret_cast<const float*>(data)[at];
    case AV_SAMPLE_FMT_DBL:
        return reinterpret_cast<const double*>(data)[at];
    default:
        return 0;
    }
}

// An MP4 or QuickTime file begins with its 'ftyp' box.
bool looksLikeMp4(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char head[8] = {};
    const bool read = ::read(fd, head, sizeof head) == ssize_t(sizeof head);
    ::close(fd);
    return read && std::memcmp(head + 4, "ftyp", 4) == 0;
}

class FfmpegDecoder : public Decoder {
public:
    FfmpegDecoder(AVFormatContext* container, AVCodecContext* codec, int stream)
        : container_(container), codec_(codec), stream_(container->streams[stream]), packet_(av_packet_alloc()),
          frame_(av_frame_alloc())
    {
        format_.container = container->iformat->long_name ? container->iformat->long_name : container->iformat->name;
        format_.codec = codec->codec->long_name ? codec->codec->long_name : codec->codec->name;
        format_.rate = codec->sample_rate;
        format_.channels = codec->ch_layout.nb_channels;
        format_.bits = stream_->codecpar->bits_per_raw_sample;
        if (stream_->duration != AV_NOPTS_VALUE)
            format_.frames = av_rescale_q(stream_->duration, stream_->time_base, AVRational{1, format_.rate});
        else if (container->duration != AV_NOPTS_VALUE)
            format_.frames = av_rescale_q(container->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, format_.rate});
    }
    ~FfmpegDecoder() override
    {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        avformat_close_input(&container_);
    }
    FfmpegDecoder(const FfmpegDecoder&) = delete;
    FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;

    bool read(int64_t first, int64_t count, std::vector<double>& mono, std::string& reason) override
    {
        mono.assign(std::size_t(count), 0.0);
        int64_t filled = 0; // frames of [first, first + count) decoded, from the start on
        if (first == position_) {
            // Reading on from where the last read ended: no seek, and the samples of its last
            // frame that it did not take come first. Sequential reads so decode the stream
            // straight through, as a read of all of it would.
            filled = std::min<int64_t>(count, int64_t(carried_.size()));
            std::copy(carried_.begin(), carried_.begin() + filled, mono.begin());
            carried_.erase(carried_.begin(), carried_.begin() + filled);
        } else {
            // A frame after a seek decodes from the one before it (overlapping transforms): start
            // a few frames early.
            const int64_t seekTo = std::max<int64_t>(0, first - 8192);
            const AVRational perFrame{1, format_.rate};
            int error = av_seek_frame(container_, stream_->index, av_rescale_q(seekTo, perFrame, stream_->time_base) + startTime(),
                                      AVSEEK_FLAG_BACKWARD);
            if (error < 0)
                error = av_seek_frame(container_, stream_->index, startTime(), AVSEEK_FLAG_BACKWARD);
            if (error < 0) {
                position_ = -1;
                reason = errorText(error);
                return false;
            }
            avcodec_flush_buffers(codec_);
            next_ = -1;
            draining_ = false;
            carried_.clear();
        }
        position_ = -1;
        const AVRational perFrame{1, format_.rate};
        while (filled < count) {
            int error = avcodec_receive_frame(codec_, frame_);
            if (error == AVERROR(EAGAIN)) {
                if (!feedPacket(draining_, reason))
                    return false;
                continue;
            }
            if (error == AVERROR_EOF)
                break;
            if (error < 0) {
                reason = errorText(error);
                return false;
            }
            const int64_t stamp = frame_->best_effort_timestamp;
            if (stamp != AV_NOPTS_VALUE)
                next_ = av_rescale_q(stamp - startTime(), stream_->time_base, perFrame);
            else if (next_ < 0)
                next_ = 0;
            for (int i = 0; i < frame_->nb_samples; ++i) {
                const int64_t at = next_ + i - first;
                if (at < 0)
                    continue;
                double value = 0;
                if (channel_ >= 0) {
                    value = sampleAt(frame_, channel_, i);
                } else {
                    for (int channel = 0; channel < format_.channels; ++channel)
                        value += sampleAt(frame_, channel, i);
                    value /= format_.channels;
                }
                if (at < count) {
                    mono[std::size_t(at)] = value;
                    filled = std::max(filled, at + 1);
                } else if (at == count + int64_t(carried_.size())) {
                    carried_.push_back(value);
                }
            }
            next_ += frame_->nb_samples;
        }
        mono.resize(std::size_t(filled));
        if (filled == count)
            position_ = first + count;
        return true;
    }

    // A file whose index (an MP4's sample table) places sound past the file's end is cut short:
    // it is read up to the first packet that is not all there, and states its whole length.
    void findCut()
    {
        const int64_t size = avio_size(container_->pb);
        const int entries = avformat_index_get_entries_count(stream_);
        if (size <= 0)
            return;
        for (int i = 0; i < entries; ++i) {
            const AVIndexEntry* entry = avformat_index_get_entry(stream_, i);
            if (entry && entry->pos + entry->size > size) {
                const int64_t readable = av_rescale_q(entry->timestamp - startTime(), stream_->time_base, AVRational{1, format_.rate});
                if (readable >= format_.frames)
                    return;
                format_.statedFrames = format_.frames;
                format_.frames = std::max<int64_t>(0, readable);
                return;
            }
        }
    }

private:
    int64_t startTime() const { return stream_->start_time == AV_NOPTS_VALUE ? 0 : stream_->start_time; }

    // Gives the decoder the stream's next packet, or tells it the stream has ended.
    bool feedPacket(bool& draining, std::string& reason)
    {
        if (draining)
            return true;
        for (;;) {
            const int error = av_read_frame(container_, packet_);
            if (error == AVERROR_EOF) {
                draining = true;
                avcodec_send_packet(codec_, nullptr);
                return true;
            }
            if (error < 0) {
                reason = errorText(error);
                return false;
            }
            if (packet_->stream_index != stream_->index) {
                av_packet_unref(packet_);
                continue;
            }
            const int sent = avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
            if (sent < 0 && sent != AVERROR_INVALIDDATA) {
                reason = errorText(sent);
                return false;
            }
            return true;
        }
    }

    AVFormatContext* container_;
    AVCodecContext* codec_;
    AVStream* stream_;
    AVPacket* packet_;
    AVFrame* frame_;
    int64_t position_ = -1;       // where the last read ended, when the next may read on from there
    int64_t next_ = -1;           // the frame index the decoder's next output starts at, once known
    bool draining_ = false;       // the stream has ended: the decoder gives what it still holds
    std::vector<double> carried_; // decoded past the last read's end: frames from position_ on
};

} // namespace

OpenedDecoder openFfmpegDecoder(const std::string& path)
{
    // Its notes are no concern of the person at the terminal: its log hook drops them.
    av_log_set_callback([](void*, int, const char*, va_list) {});
    AVFormatContext* container = nullptr;
    if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0)
        return {nullptr, looksLikeMp4(path) ? "its index is missing (it was cut short while it was written), so it cannot be read"
                                            : std::string()};
    if (!takenFromFfmpeg(container->iformat)) {
        avformat_close_input(&container);
        return {nullptr, {}};
    }
    const auto refuse = [&](std::string reason) {
        avformat_close_input(&container);
        return OpenedDecoder{nullptr, std::move(reason)};
    };
    int error = avformat_find_stream_info(container, nullptr);
    if (error < 0)
        return refuse(errorText(error));
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(container, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0)
        return refuse(stream == AVERROR_DECODER_NOT_FOUND ? "no decoder for its sound" : "the file holds no sound");
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return refuse("out of memory");
    error = avcodec_parameters_to_context(context, container->streams[stream]->codecpar);
    if (error >= 0)
        error = avcodec_open2(context, codec, nullptr);
    if (error < 0) {
        avcodec_free_context(&context);
        return refuse(errorText(error));
    }
    if (context->sample_rate < 1 || context->ch_layout.nb_channels < 1) {
        avcodec_free_context(&context);
        return refuse("the file states no channels or no rate");
    }
    auto decoder = std::make_unique<FfmpegDecoder>(container, context, stream);
    if (decoder->format().frames <= 0)
        return {nullptr, "the file's length cannot be read: it may be cut short"};
    decoder->findCut();
    return {std::move(decoder), {}};
}
