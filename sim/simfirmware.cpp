/*
 * The firmware loader: the five stages of an update (prepare, announce,
 * data frames, checksum, finish) and the restarts around them.
 */
#include "simmodel.h"

#include "simwire.h"

namespace zorvsim {

/* ------------------------------------------------------------ firmware */

void Controller::cmdFirmware(const uint8_t* d, size_t)
{
    // The frame after the command byte holds the stage at f[0], a little 32-bit value at f[1..4],
    // a length at f[5] and data from f[6]; the value is the image size for BEGIN, the byte offset
    // for DATA and the expected sum for VERIFY.
    const uint8_t* f = d + 1;
    const uint8_t stage = f[0];
    const uint32_t value = rd32(f + 1);
    const uint8_t length = f[5];
    uint8_t status = 0;
    bool departs = false;

    // An armed rejection answers status 0 for that stage and leaves the update state untouched, so
    // a retry meets the same state.
    if (fwReject_ != 0 && stage == fwReject_) {
        status = 0;
    } else {
        switch (stage) {
        case ZORV_FW_PREPARE:
            fw_ = Fw::Prepared;
            fwImage_.clear();
            fwSize_ = 0;
            fwSum_ = 0;
            status = 1;
            departs = true;
            break;
        case ZORV_FW_BEGIN:
            // BEGIN may be repeated after an announcement and restarts the image; a size of 0 or
            // above kMaxImage gets status 0.
            if ((fw_ == Fw::Prepared || fw_ == Fw::Announced) && value > 0 && value <= kMaxImage) {
                fw_ = Fw::Announced;
                fwSize_ = value;
                fwSum_ = 0;
                fwImage_.clear();
                fwImage_.reserve(value);
                status = 1;
            }
            break;
        case ZORV_FW_DATA:
            // Frames must arrive in order: the offset must equal the bytes already held, so after
            // two 32-byte frames the next value must be 64.
            if (fw_ == Fw::Announced && value == fwImage_.size() && length >= 1 && length <= ZORV_FW_CHUNK &&
                fwImage_.size() + length <= fwSize_) {
                // The checksum is a plain byte sum that wraps modulo 2^32.
                for (int i = 0; i < length; ++i)
                    fwSum_ += f[6 + i];
                fwImage_.insert(fwImage_.end(), f + 6, f + 6 + length);
                status = 1;
            }
            break;
        case ZORV_FW_VERIFY:
            if (fw_ == Fw::Announced && fwImage_.size() == fwSize_ && value == fwSum_) {
                fw_ = Fw::Verified;
                // The verified image is kept apart from the working one; fwImage() returns this
                // copy.
                fwLastImage_ = fwImage_;
                status = 1;
            }
            break;
        case ZORV_FW_FINISH:
            if (fw_ == Fw::Verified) {
                fw_ = Fw::Idle;
                ++fwCompleted_;
                status = 1;
                departs = true;
            }
            break;
        default: break;
        }
    }
    const uint8_t out[3] = {0xC0, stage, status};
    reply_.assign(out, out + 3);
    replyPending_ = true;
    // Only PREPARE and a successful FINISH restart the controller.
    if (departs) {
        // Leaves the bus once its answer is read, or shortly after anyway.
        fwReplyDeparts_ = true;
        departPending_ = true;
        departAt_ = now_ + 100;
    }
}

}  // namespace zorvsim
