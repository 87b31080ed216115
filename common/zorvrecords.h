/*
 * Byte-packed device records shared by the link library and the program.
 *
 * Every record is laid out exactly as the controller and the library's
 * callers expect it: fields follow each other without padding, multi-byte
 * values are little-endian (the host is required to be little-endian, which
 * is checked below), floats are IEEE 754 single precision.
 *
 * Usable from C (C11) and C++.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define ZORV_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define ZORV_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the device records are little-endian in memory; a big-endian host needs byte swapping"
#endif

#define ZORV_AXIS_COUNT 6
#define ZORV_AXIS_ALL 0xFF /* axis byte on the wire that addresses all axes */
#define ZORV_PORT_COUNT 10

/* Single-axis mode coding (commands 0x52 / 0x60, sequence items of kind 0). */
enum {
    ZORV_SELF_MOVE = 0,    /* 移动: move until stopped */
    ZORV_SELF_MOVE_BY = 1, /* 移动距离 */
    ZORV_SELF_MOVE_TO = 2, /* 移动到 */
    ZORV_SELF_RESET = 3    /* 复位 */
};

/* Synchronized mode coding (command 0x53, sequence items of kind 1). */
enum {
    ZORV_SYN_NONE = 0,    /* 无运动 */
    ZORV_SYN_MOVE = 1,    /* 移动 */
    ZORV_SYN_MOVE_BY = 2, /* 移动距离 */
    ZORV_SYN_MOVE_TO = 3, /* 移动到 */
    ZORV_SYN_RESET = 4,   /* 复位 */
    ZORV_SYN_LINE_BY = 5, /* 直线移动距离 */
    ZORV_SYN_LINE_TO = 6, /* 直线移动到 */
    ZORV_SYN_ARC_BY = 7,  /* 圆弧移动距离 */
    ZORV_SYN_ARC_TO = 8   /* 圆弧移动到 */
};

/* Kinds of a sequence item. The reset table holds kinds 0-3 only. */
enum {
    ZORV_ITEM_SELF = 0,    /* 单轴运动 */
    ZORV_ITEM_SYN = 1,     /* 多轴运动 */
    ZORV_ITEM_PORTOUT = 2, /* 端口输出 */
    ZORV_ITEM_DELAY = 3,   /* 延时 */
    ZORV_ITEM_RESET = 4,   /* 复位序列 */
    ZORV_ITEM_PAUSE = 5    /* 暂停 */
};

/* PortOut word: bits 0-9 output ports PO1-PO10, bits 10-12 the operation. */
enum {
    ZORV_PORTOP_NONE = 0,
    ZORV_PORTOP_SET = 1,
    ZORV_PORTOP_OR = 2,
    ZORV_PORTOP_AND = 3,
    ZORV_PORTOP_XOR = 4,
    ZORV_PORTOP_INVERT = 5,
    ZORV_PORTOP_CLEAR = 6
};
#define ZORV_PORTOUT_PORTS(w) ((uint16_t)((w)&0x03FFu))
#define ZORV_PORTOUT_OP(w) ((unsigned)(((w) >> 10) & 0x7u))
#define ZORV_PORTOUT_MAKE(op, ports) ((uint16_t)((((unsigned)(op)&7u) << 10) | ((unsigned)(ports)&0x03FFu)))
#define ZORV_PORTOUT_ALL_OFF 0x0400u

#pragma pack(push, 1)

/* One axis's move as the program holds it (15 bytes). */
typedef struct SelfMotion {
    uint8_t mode;      /* single-axis or synchronized coding, by the carrier */
    uint8_t valueType; /* 0 = millimetres, 1 = steps */
    float targetPos;
    uint16_t acc;
    uint16_t dec;
    uint16_t speed;
    uint16_t minSpeed;
    uint8_t direction; /* 0 = reverse, 1 = forward */
} SelfMotion;

/* A synchronized move of all six axes (101 bytes). */
typedef struct SynMotion {
    SelfMotion axis[ZORV_AXIS_COUNT];
    float thirdPointX;
    float thirdPointY;
    uint8_t thirdPointType; /* 0 = arc centre, 1 = a point the arc passes through */
    uint8_t syncAxisX;      /* kept by the program and its files, never sent */
    uint8_t syncAxisY;
} SynMotion;

typedef struct SerialActionSelf {
    uint8_t kind;
    uint8_t axis;
    SelfMotion motion;
} SerialActionSelf;

typedef struct SerialActionSyn {
    uint8_t kind;
    SynMotion motion;
} SerialActionSyn;

typedef struct SerialActionWord {
    uint8_t kind;
    uint16_t value; /* PortOut word (kind 2) or delay in ms (kind 3) */
} SerialActionWord;

/* One item of the action table or the reset table (102 bytes). */
typedef union SerialAction {
    uint8_t kind;
    SerialActionSelf self;
    SerialActionSyn syn;
    SerialActionWord portOut;
    SerialActionWord delay;
    uint8_t raw[102];
} SerialAction;

typedef struct AxisStatus {
    float position;
    int32_t stepPosition;
    uint16_t speed;      /* 0-8191 */
    uint8_t motionState; /* 0 stopped, 1 accelerating, 2 decelerating, 3 constant */
    uint8_t direction;   /* 0 reverse, 1 forward */
} AxisStatus;

/* Controller status as handed to the program (75 bytes). */
typedef struct DevStatus {
    AxisStatus axis[ZORV_AXIS_COUNT];
    uint16_t inputPorts; /* bit n = PI(n+1) */
    uint8_t extraStatus; /* bits 0-2, not interpreted */
} DevStatus;

/* Versions (9 bytes). v reads as V(v/1000).((v%1000)/10).(v%10). */
typedef struct DevVersion {
    uint16_t software;
    uint16_t mainBoard;
    uint16_t driverBoard;
    uint16_t commBoard;
    uint8_t reserved;
} DevVersion;

typedef struct SerMotAxis {
    int32_t startStep;
    int32_t startEncoder;
    int32_t moveStep;
    int32_t moveEncoder;
} SerMotAxis;

/* Progress of the running sequence (99 bytes, same on the wire). */
typedef struct SerMotStatus {
    uint8_t running;
    uint16_t currentItem;
    SerMotAxis axis[ZORV_AXIS_COUNT];
} SerMotStatus;

/* One axis's driver parameters (24 bytes). */
typedef struct DriverParam {
    uint8_t driveEnable;
    uint8_t microstepMode; /* index 0-14 into the pulses-per-revolution table */
    float maxTravel;
    float spareValue; /* carried unchanged */
    float travelPerRev;
    uint16_t resetSpeed;
    uint8_t resetBuffer;
    uint8_t dirReversed;
    uint8_t stopAtNegLimit;
    uint8_t stopAtPosLimit;
    uint8_t negLimitInverted;
    uint8_t posLimitInverted;
    uint8_t autoResetOnPower;
    uint8_t autoRepeatTable;
} DriverParam;

/* Standard input triggers (16 bytes, same on the wire). */
typedef struct PortInTrigNor {
    uint16_t startMask;
    uint16_t startLevel;
    uint16_t pauseMask;
    uint16_t pauseLevel;
    uint16_t stopMask;
    uint16_t stopLevel;
    uint16_t resetMask;
    uint16_t resetLevel;
} PortInTrigNor;

/* One extended input trigger (8 bytes, same on the wire). */
typedef struct PortInTrigAdv {
    uint16_t mask;
    uint16_t level;
    uint16_t actionValue;
    uint16_t control; /* bits 13-15 = action type */
} PortInTrigAdv;

enum {
    ZORV_TRIGADV_PORTOUT = 0, /* 端口输出 */
    ZORV_TRIGADV_OFFSET = 1,  /* 动作序列偏移 */
    ZORV_TRIGADV_JUMP = 2     /* 动作序列跳转 */
};
#define ZORV_TRIGADV_TYPE(control) ((unsigned)(((control) >> 13) & 7u))

/* One firmware update frame (62 bytes). */
typedef struct SoftUpdFrame {
    uint8_t stage;
    uint32_t value;
    uint8_t length;
    uint8_t data[56];
} SoftUpdFrame;

typedef struct SoftUpdReply {
    uint8_t stage;
    uint8_t status; /* nonzero = accepted */
} SoftUpdReply;

enum { ZORV_FW_PREPARE = 1, ZORV_FW_BEGIN = 2, ZORV_FW_DATA = 3, ZORV_FW_VERIFY = 4, ZORV_FW_FINISH = 5 };
#define ZORV_FW_CHUNK 56
/* The largest image the controller's loader takes: it refuses a larger
 * size announced in stage 2. */
#define ZORV_FW_MAX_IMAGE (4u * 1024u * 1024u)

#pragma pack(pop)

/* Pulses per motor revolution by DriverParam.microstepMode (0-14). */
#define ZORV_MICROSTEP_MODES 15
#define ZORV_MICROSTEP_PULSES_INIT                                                                                     \
    {                                                                                                                  \
        800, 1600, 3200, 6400, 12800, 25600, 51200, 1000, 2000, 4000, 5000, 8000, 10000, 20000, 40000                  \
    }

/* Sizes and offsets the wire and the files depend on. */
ZORV_STATIC_ASSERT(sizeof(float) == 4, "float must be IEEE single");
ZORV_STATIC_ASSERT(sizeof(SelfMotion) == 15, "SelfMotion is 15 bytes");
ZORV_STATIC_ASSERT(offsetof(SelfMotion, valueType) == 1, "SelfMotion.valueType");
ZORV_STATIC_ASSERT(offsetof(SelfMotion, targetPos) == 2, "SelfMotion.targetPos");
ZORV_STATIC_ASSERT(offsetof(SelfMotion, acc) == 6, "SelfMotion.acc");
ZORV_STATIC_ASSERT(offsetof(SelfMotion, dec) == 8, "SelfMotion.dec");
ZORV_STATIC_ASSERT(offsetof(SelfMotion, speed) == 10, "SelfMotion.speed");
ZORV_STATIC_ASSERT(offsetof(SelfMotion, minSpeed) == 12, "SelfMotion.minSpeed");
ZORV_STATIC_ASSERT(offsetof(SelfMotion, direction) == 14, "SelfMotion.direction");

ZORV_STATIC_ASSERT(sizeof(SynMotion) == 101, "SynMotion is 101 bytes");
ZORV_STATIC_ASSERT(offsetof(SynMotion, thirdPointX) == 90, "SynMotion.thirdPointX");
ZORV_STATIC_ASSERT(offsetof(SynMotion, thirdPointY) == 94, "SynMotion.thirdPointY");
ZORV_STATIC_ASSERT(offsetof(SynMotion, thirdPointType) == 98, "SynMotion.thirdPointType");
ZORV_STATIC_ASSERT(offsetof(SynMotion, syncAxisX) == 99, "SynMotion.syncAxisX");
ZORV_STATIC_ASSERT(offsetof(SynMotion, syncAxisY) == 100, "SynMotion.syncAxisY");

ZORV_STATIC_ASSERT(sizeof(SerialAction) == 102, "SerialAction is 102 bytes");
ZORV_STATIC_ASSERT(offsetof(SerialActionSelf, axis) == 1, "kind 0 axis");
ZORV_STATIC_ASSERT(offsetof(SerialActionSelf, motion) == 2, "kind 0 motion");
ZORV_STATIC_ASSERT(offsetof(SerialActionSyn, motion) == 1, "kind 1 motion");
ZORV_STATIC_ASSERT(offsetof(SerialActionWord, value) == 1, "kind 2/3 value");

ZORV_STATIC_ASSERT(sizeof(AxisStatus) == 12, "AxisStatus is 12 bytes");
ZORV_STATIC_ASSERT(offsetof(AxisStatus, stepPosition) == 4, "AxisStatus.stepPosition");
ZORV_STATIC_ASSERT(offsetof(AxisStatus, speed) == 8, "AxisStatus.speed");
ZORV_STATIC_ASSERT(offsetof(AxisStatus, motionState) == 10, "AxisStatus.motionState");
ZORV_STATIC_ASSERT(offsetof(AxisStatus, direction) == 11, "AxisStatus.direction");
ZORV_STATIC_ASSERT(sizeof(DevStatus) == 75, "DevStatus is 75 bytes");
ZORV_STATIC_ASSERT(offsetof(DevStatus, inputPorts) == 72, "DevStatus.inputPorts");
ZORV_STATIC_ASSERT(offsetof(DevStatus, extraStatus) == 74, "DevStatus.extraStatus");

ZORV_STATIC_ASSERT(sizeof(DevVersion) == 9, "DevVersion is 9 bytes");
ZORV_STATIC_ASSERT(offsetof(DevVersion, commBoard) == 6, "DevVersion.commBoard");

ZORV_STATIC_ASSERT(sizeof(SerMotAxis) == 16, "SerMotAxis is 16 bytes");
ZORV_STATIC_ASSERT(sizeof(SerMotStatus) == 99, "SerMotStatus is 99 bytes");
ZORV_STATIC_ASSERT(offsetof(SerMotStatus, currentItem) == 1, "SerMotStatus.currentItem");
ZORV_STATIC_ASSERT(offsetof(SerMotStatus, axis) == 3, "SerMotStatus.axis");

ZORV_STATIC_ASSERT(sizeof(DriverParam) == 24, "DriverParam is 24 bytes");
ZORV_STATIC_ASSERT(offsetof(DriverParam, microstepMode) == 1, "DriverParam.microstepMode");
ZORV_STATIC_ASSERT(offsetof(DriverParam, maxTravel) == 2, "DriverParam.maxTravel");
ZORV_STATIC_ASSERT(offsetof(DriverParam, spareValue) == 6, "DriverParam.spareValue");
ZORV_STATIC_ASSERT(offsetof(DriverParam, travelPerRev) == 10, "DriverParam.travelPerRev");
ZORV_STATIC_ASSERT(offsetof(DriverParam, resetSpeed) == 14, "DriverParam.resetSpeed");
ZORV_STATIC_ASSERT(offsetof(DriverParam, resetBuffer) == 16, "DriverParam.resetBuffer");
ZORV_STATIC_ASSERT(offsetof(DriverParam, dirReversed) == 17, "DriverParam.dirReversed");
ZORV_STATIC_ASSERT(offsetof(DriverParam, autoRepeatTable) == 23, "DriverParam.autoRepeatTable");

ZORV_STATIC_ASSERT(sizeof(PortInTrigNor) == 16, "PortInTrigNor is 16 bytes");
ZORV_STATIC_ASSERT(offsetof(PortInTrigNor, resetLevel) == 14, "PortInTrigNor.resetLevel");
ZORV_STATIC_ASSERT(sizeof(PortInTrigAdv) == 8, "PortInTrigAdv is 8 bytes");
ZORV_STATIC_ASSERT(offsetof(PortInTrigAdv, control) == 6, "PortInTrigAdv.control");

ZORV_STATIC_ASSERT(sizeof(SoftUpdFrame) == 62, "SoftUpdFrame is 62 bytes");
ZORV_STATIC_ASSERT(offsetof(SoftUpdFrame, value) == 1, "SoftUpdFrame.value");
ZORV_STATIC_ASSERT(offsetof(SoftUpdFrame, length) == 5, "SoftUpdFrame.length");
ZORV_STATIC_ASSERT(offsetof(SoftUpdFrame, data) == 6, "SoftUpdFrame.data");
ZORV_STATIC_ASSERT(sizeof(SoftUpdReply) == 2, "SoftUpdReply is 2 bytes");
