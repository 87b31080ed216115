<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>关于 Velmora-步进电机</source>
        <translation>About Velmora Stepper Motor</translation>
    </message>
    <message>
        <source>程序图标</source>
        <translation>Program icon</translation>
    </message>
    <message>
        <source>Velmora-外部驱动器V2.0.1</source>
        <translation>Velmora External Driver V2.0.1</translation>
    </message>
    <message>
        <source>版权所有 (C) 2026</source>
        <translation>Copyright (C) 2026</translation>
    </message>
    <message>
        <source>Velmora 运动控制</source>
        <translation>Velmora Motion Control</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CActionItemPanel</name>
    <message>
        <source>轴参数</source>
        <translation>Axis parameters</translation>
    </message>
    <message>
        <source>获取读取的位置</source>
        <translation>Take read positions</translation>
    </message>
    <message>
        <source>编辑项</source>
        <translation>Edit item</translation>
    </message>
</context>
<context>
    <name>CActionOpDlg</name>
    <message>
        <source>动作设置</source>
        <translation>Action Settings</translation>
    </message>
    <message>
        <source>停止所有轴</source>
        <translation>Stop all axes</translation>
    </message>
    <message>
        <source>清除端口输出</source>
        <translation>Clear port outputs</translation>
    </message>
    <message>
        <source>保存数据</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>导入数据</source>
        <translation>Import data</translation>
    </message>
    <message>
        <source>动作设置页</source>
        <translation>Action settings pages</translation>
    </message>
    <message>
        <source>单轴运动</source>
        <translation>Single axis</translation>
    </message>
    <message>
        <source>多轴运动</source>
        <translation>Multi-axis</translation>
    </message>
    <message>
        <source>端口输出</source>
        <translation>Port output</translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>动作列表</source>
        <translation>Action list</translation>
    </message>
    <message>
        <source>复位列表</source>
        <translation>Reset list</translation>
    </message>
    <message>
        <source>多轴运动参数文件(*.zqd)|*.zqd||</source>
        <translation>Multi-axis motion parameter files (*.zqd)|*.zqd||</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
</context>
<context>
    <name>CDelayOpDlg</name>
    <message>
        <source>延时</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>延时时间(ms)</source>
        <translation>Delay time (ms)</translation>
    </message>
    <message>
        <source>添加到动作表</source>
        <translation>Add to action table</translation>
    </message>
    <message>
        <source>添加到复位表</source>
        <translation>Add to reset table</translation>
    </message>
</context>
<context>
    <name>CDevStatusDlg</name>
    <message>
        <source>设备状态</source>
        <translation>Device status</translation>
    </message>
    <message>
        <source>轴状态</source>
        <translation>Axis status</translation>
    </message>
    <message>
        <source>轴%1运动状态</source>
        <translation>Axis %1 motion state</translation>
    </message>
    <message>
        <source>轴%1运动方向</source>
        <translation>Axis %1 direction</translation>
    </message>
    <message>
        <source>轴%1速度</source>
        <translation>Axis %1 speed</translation>
    </message>
    <message>
        <source>轴%1位置</source>
        <translation>Axis %1 position</translation>
    </message>
    <message>
        <source>轴%1步进位置</source>
        <translation>Axis %1 step position</translation>
    </message>
    <message>
        <source>输入端口</source>
        <translation>Input ports</translation>
    </message>
    <message>
        <source>输入端口%1</source>
        <translation>Input port %1</translation>
    </message>
</context>
<context>
    <name>CDownloadProgressDlg</name>
    <message>
        <source>正在下载。已暂停读取状态信息。</source>
        <translation>Downloading. Status reading is paused.</translation>
    </message>
</context>
<context>
    <name>CDrvParamDlg</name>
    <message>
        <source>多轴运动参数文件(*.zqddp)|*.zqddp||</source>
        <translation>Driver parameter files (*.zqddp)|*.zqddp||</translation>
    </message>
    <message>
        <source>驱动参数</source>
        <translation>Driver parameters</translation>
    </message>
    <message>
        <source>读取参数</source>
        <translation>Read parameters</translation>
    </message>
    <message>
        <source>设置所有参数</source>
        <translation>Set all parameters</translation>
    </message>
    <message>
        <source>保存数据</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>导入数据</source>
        <translation>Import data</translation>
    </message>
    <message>
        <source>开机自动复位</source>
        <translation>Reset at power-on</translation>
    </message>
    <message>
        <source>自动重复执行动作表</source>
        <translation>Repeat action table automatically</translation>
    </message>
    <message>
        <source>轴%d设置</source>
        <translation>Set axis %d</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
</context>
<context>
    <name>CHexDumpModel</name>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Data</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>Velmora——外部驱动器</source>
        <translation>Velmora - External Driver</translation>
    </message>
    <message>
        <source> [模拟控制器]</source>
        <translation> [simulated controller]</translation>
    </message>
    <message>
        <source>Quintara Files (*.zqd)|*.zqd|所有文件 (*.*)|*.*||</source>
        <translation>Quintara Files (*.zqd)|*.zqd|All files (*.*)|*.*||</translation>
    </message>
    <message>
        <source>无法启动设备!</source>
        <translation>Cannot start the device!</translation>
    </message>
    <message>
        <source>成功关闭设备!</source>
        <translation>Device closed successfully!</translation>
    </message>
    <message>
        <source>无法关闭设备!</source>
        <translation>Cannot close the device!</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>版本信息</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>关于 Velmora-步进电机(&amp;A)...</source>
        <translation>&amp;About Velmora Stepper Motor...</translation>
    </message>
    <message>
        <source>语言 / Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>连接USB设备</source>
        <translation>Connect USB device</translation>
    </message>
    <message>
        <source>断开USB设备</source>
        <translation>Disconnect USB device</translation>
    </message>
    <message>
        <source>执行复位序列</source>
        <translation>Run reset table</translation>
    </message>
    <message>
        <source>主页</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>连接/断开设备</source>
        <translation>Connect/Disconnect</translation>
    </message>
    <message>
        <source>连接设备</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>断开设备</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>驱动参数</source>
        <translation>Driver parameters</translation>
    </message>
    <message>
        <source>设置驱动参数</source>
        <translation>Driver parameters</translation>
    </message>
    <message>
        <source>停止运动</source>
        <translation>Stop motion</translation>
    </message>
    <message>
        <source>停止所有轴</source>
        <translation>Stop all axes</translation>
    </message>
    <message>
        <source>停止所有轴 (%1)</source>
        <translation>Stop all axes (%1)</translation>
    </message>
    <message>
        <source>动作参数</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>动作操作</source>
        <translation>Action operation</translation>
    </message>
    <message>
        <source>设置输入触发</source>
        <translation>Input triggers</translation>
    </message>
    <message>
        <source>设置触发</source>
        <translation>Set triggers</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>设备信息</source>
        <translation>Device info</translation>
    </message>
    <message>
        <source>设备状态</source>
        <translation>Device status</translation>
    </message>
    <message>
        <source>读取所有状态</source>
        <translation>Read all status</translation>
    </message>
    <message>
        <source>自动读取</source>
        <translation>Auto read</translation>
    </message>
    <message>
        <source>读取版本</source>
        <translation>Read version</translation>
    </message>
    <message>
        <source>序列运动信息</source>
        <translation>Sequence motion info</translation>
    </message>
    <message>
        <source>读取序列运动信息</source>
        <translation>Read progress</translation>
    </message>
    <message>
        <source>软件下载</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>软件更新</source>
        <translation>Firmware Update</translation>
    </message>
    <message>
        <source>设备软件更新</source>
        <translation>Update firmware</translation>
    </message>
    <message>
        <source>即时操作</source>
        <translation>Jog</translation>
    </message>
    <message>
        <source>成功启动设备!</source>
        <translation>Device started successfully!</translation>
    </message>
    <message>
        <source>无法创建读取状态线程！</source>
        <translation>Cannot create the status reading thread!</translation>
    </message>
    <message>
        <source>设备断开，重新连接</source>
        <translation>Device disconnected, connect again</translation>
    </message>
    <message>
        <source>无法保存语言设置。</source>
        <translation>Cannot save the language setting.</translation>
    </message>
    <message>
        <source>下次启动程序时界面将显示为英文。</source>
        <translation>The windows will be in English from the next start of the program.</translation>
    </message>
    <message>
        <source>下次启动程序时界面将显示为中文。</source>
        <translation>The windows will be in Chinese from the next start of the program.</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>模拟控制器</source>
        <translation>Simulated controller</translation>
    </message>
</context>
<context>
    <name>CMultMotOpDlg</name>
    <message>
        <source>多轴运动</source>
        <translation>Multi-axis</translation>
    </message>
    <message>
        <source>执行多轴运动</source>
        <translation>Run multi-axis motion</translation>
    </message>
    <message>
        <source>添加到动作表</source>
        <translation>Add to action table</translation>
    </message>
    <message>
        <source>添加到复位表</source>
        <translation>Add to reset table</translation>
    </message>
    <message>
        <source>所有轴复位</source>
        <translation>Reset all axes</translation>
    </message>
    <message>
        <source>获取读取的位置</source>
        <translation>Take read positions</translation>
    </message>
    <message>
        <source>同步轴</source>
        <translation>Synchronized axes</translation>
    </message>
    <message>
        <source>X轴</source>
        <translation>X axis</translation>
    </message>
    <message>
        <source>Y轴</source>
        <translation>Y axis</translation>
    </message>
    <message>
        <source>圆弧第三点</source>
        <translation>Arc third point</translation>
    </message>
    <message>
        <source>X坐标</source>
        <translation>X coordinate</translation>
    </message>
    <message>
        <source>Y坐标</source>
        <translation>Y coordinate</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>多轴运动参数</source>
        <translation>Multi-axis motion parameters</translation>
    </message>
    <message>
        <source>运动模式</source>
        <translation>Motion mode</translation>
    </message>
    <message>
        <source>数值类型</source>
        <translation>Value type</translation>
    </message>
    <message>
        <source>目标位置</source>
        <translation>Target position</translation>
    </message>
    <message>
        <source>加速度</source>
        <translation>Acceleration</translation>
    </message>
    <message>
        <source>减速度</source>
        <translation>Deceleration</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>运动方向</source>
        <translation>Direction</translation>
    </message>
</context>
<context>
    <name>CPathCanvas</name>
    <message>
        <source>路径预览</source>
        <translation>Path preview</translation>
    </message>
</context>
<context>
    <name>CPathView</name>
    <message>
        <source>轴%1</source>
        <translation>Axis %1</translation>
    </message>
    <message>
        <source>横轴</source>
        <translation>Horizontal axis</translation>
    </message>
    <message>
        <source>纵轴</source>
        <translation>Vertical axis</translation>
    </message>
    <message>
        <source>六轴视图</source>
        <translation>Six axes</translation>
    </message>
    <message>
        <source>复位视图</source>
        <translation>Reset view</translation>
    </message>
    <message>
        <source>导出SVG</source>
        <translation>Export SVG</translation>
    </message>
    <message>
        <source>导出PNG</source>
        <translation>Export PNG</translation>
    </message>
    <message>
        <source>轴%1 (mm)</source>
        <translation>Axis %1 (mm)</translation>
    </message>
    <message>
        <source>项序号</source>
        <translation>Item number</translation>
    </message>
    <message>
        <source>位置 (mm)</source>
        <translation>Position (mm)</translation>
    </message>
    <message>
        <source>路径预览</source>
        <translation>Path preview</translation>
    </message>
    <message>
        <source>SVG 图像(*.svg)|*.svg||</source>
        <translation>SVG image (*.svg)|*.svg||</translation>
    </message>
    <message>
        <source>PNG 图像(*.png)|*.png||</source>
        <translation>PNG image (*.png)|*.png||</translation>
    </message>
    <message>
        <source>导出路径预览</source>
        <translation>Export path preview</translation>
    </message>
    <message>
        <source>无法写入文件 %1：%2</source>
        <translation>Cannot write the file %1: %2</translation>
    </message>
    <message>
        <source>%1 项，%2 段路径</source>
        <translation>%1 items, %2 path segments</translation>
    </message>
    <message>
        <source>%1；范围：轴%2 %3 至 %4 mm，轴%5 %6 至 %7 mm</source>
        <translation>%1; extent: axis %2 %3 to %4 mm, axis %5 %6 to %7 mm</translation>
    </message>
    <message>
        <source>%1；六轴位置：%2 至 %3 mm</source>
        <translation>%1; six axes' positions: %2 to %3 mm</translation>
    </message>
</context>
<context>
    <name>CPortOutOpDlg</name>
    <message>
        <source>端口输出</source>
        <translation>Port output</translation>
    </message>
    <message>
        <source>输出端口</source>
        <translation>Output ports</translation>
    </message>
    <message>
        <source>输出操作</source>
        <translation>Output operation</translation>
    </message>
    <message>
        <source>添加到动作表</source>
        <translation>Add to action table</translation>
    </message>
    <message>
        <source>添加到复位表</source>
        <translation>Add to reset table</translation>
    </message>
</context>
<context>
    <name>CQuintaraApp</name>
    <message>
        <source>无法打开文档 %1。</source>
        <translation>Cannot open the document %1.</translation>
    </message>
</context>
<context>
    <name>CRealTimeOpDlg</name>
    <message>
        <source>即时操作</source>
        <translation>Jog</translation>
    </message>
    <message>
        <source>软停止</source>
        <translation>Soft stop</translation>
    </message>
    <message>
        <source>轴%1</source>
        <translation>Axis %1</translation>
    </message>
    <message>
        <source>轴%1反向</source>
        <translation>Axis %1 negative</translation>
    </message>
    <message>
        <source>轴%1正向</source>
        <translation>Axis %1 positive</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>轴%1速度</source>
        <translation>Axis %1 speed</translation>
    </message>
</context>
<context>
    <name>CRstSerActDlg</name>
    <message>
        <source>复位列表</source>
        <translation>Reset list</translation>
    </message>
    <message>
        <source>保存数据</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>导入数据</source>
        <translation>Import data</translation>
    </message>
    <message>
        <source>导入旧版数据</source>
        <translation>Import old data</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>添加到动作表</source>
        <translation>Add to action table</translation>
    </message>
    <message>
        <source>复位系列操作</source>
        <translation>Reset list operations</translation>
    </message>
    <message>
        <source>从设备读取</source>
        <translation>Read from device</translation>
    </message>
    <message>
        <source>插入轴%1运动</source>
        <translation>Insert axis %1 motion</translation>
    </message>
    <message>
        <source>插入多轴运动</source>
        <translation>Insert multi-axis motion</translation>
    </message>
    <message>
        <source>插入端口输出</source>
        <translation>Insert port output</translation>
    </message>
    <message>
        <source>插入延时</source>
        <translation>Insert delay</translation>
    </message>
    <message>
        <source>清除列表</source>
        <translation>Clear list</translation>
    </message>
    <message>
        <source>删除项</source>
        <translation>Delete items</translation>
    </message>
</context>
<context>
    <name>CSelfMotOpDlg</name>
    <message>
        <source>单轴运动</source>
        <translation>Single axis</translation>
    </message>
    <message>
        <source>获取读取的位置</source>
        <translation>Take read positions</translation>
    </message>
    <message>
        <source>单轴运动参数</source>
        <translation>Single-axis motion parameters</translation>
    </message>
    <message>
        <source>运动模式</source>
        <translation>Motion mode</translation>
    </message>
    <message>
        <source>数值类型</source>
        <translation>Value type</translation>
    </message>
    <message>
        <source>目标位置</source>
        <translation>Target position</translation>
    </message>
    <message>
        <source>加速度</source>
        <translation>Acceleration</translation>
    </message>
    <message>
        <source>减速度</source>
        <translation>Deceleration</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>运动方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>执行运动</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>执行轴%d</source>
        <translation>Run axis %d</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>停止轴%d</source>
        <translation>Stop axis %d</translation>
    </message>
    <message>
        <source>软停止</source>
        <translation>Soft stop</translation>
    </message>
    <message>
        <source>软停止轴%d</source>
        <translation>Soft stop axis %d</translation>
    </message>
    <message>
        <source>添加到动作表</source>
        <translation>Add to action table</translation>
    </message>
    <message>
        <source>添加轴%d</source>
        <translation>Add axis %d</translation>
    </message>
    <message>
        <source>添加轴%d到动作表</source>
        <translation>Add axis %d to action table</translation>
    </message>
    <message>
        <source>添加到复位表</source>
        <translation>Add to reset table</translation>
    </message>
    <message>
        <source>添加轴%d到复位表</source>
        <translation>Add axis %d to reset table</translation>
    </message>
</context>
<context>
    <name>CSeqEditorPage</name>
    <message>
        <source>运动列表文件(*.csv)|*.csv||</source>
        <translation>Motion list files (*.csv)|*.csv||</translation>
    </message>
    <message>
        <source>复位列表</source>
        <translation>Reset list</translation>
    </message>
    <message>
        <source>动作列表</source>
        <translation>Action list</translation>
    </message>
    <message>
        <source>请先关闭文件!</source>
        <translation>Close the file first!</translation>
    </message>
    <message>
        <source>下载不完整：已发送%1项，控制器中有%2项。</source>
        <translation>Download incomplete: %1 items sent, the controller holds %2.</translation>
    </message>
    <message>
        <source>从设备读取</source>
        <translation>Read from device</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>撤销 %1</source>
        <translation>Undo %1</translation>
    </message>
    <message>
        <source>重做 %1</source>
        <translation>Redo %1</translation>
    </message>
</context>
<context>
    <name>CSerActOverallEditDlg</name>
    <message>
        <source>整体减</source>
        <translation>Subtract</translation>
    </message>
    <message>
        <source>整体加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>整体设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>系列动作整体编辑</source>
        <translation>Batch Edit of Actions</translation>
    </message>
    <message>
        <source>轴%1</source>
        <translation>Axis %1</translation>
    </message>
    <message>
        <source>序列动作</source>
        <translation>Sequence actions</translation>
    </message>
    <message>
        <source>轴%1整体减</source>
        <translation>Axis %1: subtract from all</translation>
    </message>
    <message>
        <source>轴%1整体加</source>
        <translation>Axis %1: add to all</translation>
    </message>
    <message>
        <source>轴%1整体设置</source>
        <translation>Axis %1: set all</translation>
    </message>
</context>
<context>
    <name>CSerActionDlg</name>
    <message>
        <source>动作列表</source>
        <translation>Action list</translation>
    </message>
    <message>
        <source>保存数据</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>导入数据</source>
        <translation>Import data</translation>
    </message>
    <message>
        <source>导入旧版数据</source>
        <translation>Import old data</translation>
    </message>
    <message>
        <source>添加暂停</source>
        <translation>Add pause</translation>
    </message>
    <message>
        <source>批量编辑</source>
        <translation>Batch edit</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>终止</source>
        <translation>Terminate</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>运动系列操作</source>
        <translation>Action list operations</translation>
    </message>
    <message>
        <source>从设备读取</source>
        <translation>Read from device</translation>
    </message>
    <message>
        <source>插入轴%1运动</source>
        <translation>Insert axis %1 motion</translation>
    </message>
    <message>
        <source>插入多轴运动</source>
        <translation>Insert multi-axis motion</translation>
    </message>
    <message>
        <source>插入端口输出</source>
        <translation>Insert port output</translation>
    </message>
    <message>
        <source>插入延时</source>
        <translation>Insert delay</translation>
    </message>
    <message>
        <source>插入复位序列</source>
        <translation>Insert reset table</translation>
    </message>
    <message>
        <source>插入暂停</source>
        <translation>Insert pause</translation>
    </message>
    <message>
        <source>清除列表</source>
        <translation>Clear list</translation>
    </message>
    <message>
        <source>删除项</source>
        <translation>Delete items</translation>
    </message>
    <message>
        <source>复制选项</source>
        <translation>Copy selection</translation>
    </message>
    <message>
        <source>粘贴到末尾</source>
        <translation>Paste at end</translation>
    </message>
    <message>
        <source>插入复制的选项</source>
        <translation>Insert copied items</translation>
    </message>
    <message>
        <source>执行选择项</source>
        <translation>Run selected item</translation>
    </message>
    <message>
        <source>从选择项开始执行</source>
        <translation>Run from selected item</translation>
    </message>
</context>
<context>
    <name>CSerMotStatPane</name>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>是否运行</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>当前运动序列号</source>
        <translation>Current item</translation>
    </message>
    <message>
        <source>轴%1开始步进位置</source>
        <translation>Axis %1 start step</translation>
    </message>
    <message>
        <source>轴%1开始编码位置</source>
        <translation>Axis %1 start encoder</translation>
    </message>
    <message>
        <source>轴%1移动步进值</source>
        <translation>Axis %1 steps moved</translation>
    </message>
    <message>
        <source>轴%1移动编码值</source>
        <translation>Axis %1 encoder moved</translation>
    </message>
    <message>
        <source>序列运动信息</source>
        <translation>Sequence motion info</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>运动列表文件(*.csv)|*.csv||</source>
        <translation>Motion list files (*.csv)|*.csv||</translation>
    </message>
    <message>
        <source>请先关闭文件!</source>
        <translation>Close the file first!</translation>
    </message>
    <message>
        <source>文件操作失败的原因是:%1</source>
        <translation>The file operation failed, cause: %1</translation>
    </message>
    <message>
        <source>运动序列信息操作</source>
        <translation>Sequence info operations</translation>
    </message>
    <message>
        <source>保存信息</source>
        <translation>Save info</translation>
    </message>
    <message>
        <source>清除信息</source>
        <translation>Clear info</translation>
    </message>
</context>
<context>
    <name>CSerialActionList</name>
    <message>
        <source>添加单轴运动</source>
        <translation>Add single-axis move</translation>
    </message>
    <message>
        <source>添加多轴运动</source>
        <translation>Add multi-axis move</translation>
    </message>
    <message>
        <source>添加端口输出</source>
        <translation>Add port output</translation>
    </message>
    <message>
        <source>添加延时</source>
        <translation>Add delay</translation>
    </message>
    <message>
        <source>添加复位序列</source>
        <translation>Add reset sequence</translation>
    </message>
    <message>
        <source>添加暂停</source>
        <translation>Add pause</translation>
    </message>
    <message>
        <source>插入轴%1运动</source>
        <translation>Insert axis %1 motion</translation>
    </message>
    <message>
        <source>插入多轴运动</source>
        <translation>Insert multi-axis motion</translation>
    </message>
    <message>
        <source>插入端口输出</source>
        <translation>Insert port output</translation>
    </message>
    <message>
        <source>插入延时</source>
        <translation>Insert delay</translation>
    </message>
    <message>
        <source>插入复位序列</source>
        <translation>Insert reset table</translation>
    </message>
    <message>
        <source>插入暂停</source>
        <translation>Insert pause</translation>
    </message>
    <message>
        <source>删除项</source>
        <translation>Delete items</translation>
    </message>
    <message>
        <source>清除列表</source>
        <translation>Clear list</translation>
    </message>
    <message>
        <source>粘贴到末尾</source>
        <translation>Paste at end</translation>
    </message>
    <message>
        <source>插入复制的选项</source>
        <translation>Insert copied items</translation>
    </message>
    <message>
        <source>导入数据</source>
        <translation>Import data</translation>
    </message>
    <message>
        <source>导入旧版数据</source>
        <translation>Import old data</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
</context>
<context>
    <name>CSerialActionModel</name>
    <message>
        <source>数量超过限制！</source>
        <translation>Too many items!</translation>
    </message>
    <message>
        <source>数量超过1000！</source>
        <translation>More than 1000 items!</translation>
    </message>
</context>
<context>
    <name>CSoftUpdateEngine</name>
    <message>
        <source>准备更新软件</source>
        <translation>Preparing the firmware update</translation>
    </message>
    <message>
        <source>软件更新开始</source>
        <translation>Firmware update started</translation>
    </message>
    <message>
        <source>下载数据</source>
        <translation>Downloading data</translation>
    </message>
    <message>
        <source>下载校验</source>
        <translation>Verifying the download</translation>
    </message>
    <message>
        <source>下载结束，等待复位。</source>
        <translation>Download finished, waiting for the reset.</translation>
    </message>
</context>
<context>
    <name>CSoftUpgradeDlg</name>
    <message>
        <source>无法创建读取状态线程！</source>
        <translation>Cannot create the status reading thread!</translation>
    </message>
    <message>
        <source>软件更新</source>
        <translation>Firmware Update</translation>
    </message>
    <message>
        <source>进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>更新软件</source>
        <translation>Update firmware</translation>
    </message>
    <message>
        <source>连接USB</source>
        <translation>Connect USB</translation>
    </message>
    <message>
        <source>十六进制数据</source>
        <translation>Hexadecimal data</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>准备更新软件</source>
        <translation>Preparing the firmware update</translation>
    </message>
    <message>
        <source>软件更新终止</source>
        <translation>Firmware update aborted</translation>
    </message>
    <message>
        <source>软件更新结束</source>
        <translation>Firmware update finished</translation>
    </message>
    <message>
        <source>软件更新结束，USB重启失败！</source>
        <translation>Firmware update finished, USB restart failed!</translation>
    </message>
</context>
<context>
    <name>CTrigSettingDlg</name>
    <message>
        <source>启动PI端口</source>
        <translation>Start: PI port</translation>
    </message>
    <message>
        <source>且PI端口</source>
        <translation>And PI port</translation>
    </message>
    <message>
        <source>暂停PI端口</source>
        <translation>Pause: PI port</translation>
    </message>
    <message>
        <source>终止PI端口</source>
        <translation>Stop: PI port</translation>
    </message>
    <message>
        <source>复位PI端口</source>
        <translation>Reset: PI port</translation>
    </message>
    <message>
        <source>输入触发设置</source>
        <translation>Input Trigger Settings</translation>
    </message>
    <message>
        <source>标准输入触发</source>
        <translation>Standard input triggers</translation>
    </message>
    <message>
        <source>%1等于</source>
        <translation>%1 equals</translation>
    </message>
    <message>
        <source>等于</source>
        <translation>equals</translation>
    </message>
    <message>
        <source>设置标准触发</source>
        <translation>Set standard triggers</translation>
    </message>
    <message>
        <source>扩展输入触发</source>
        <translation>Extended input triggers</translation>
    </message>
    <message>
        <source>PI端口</source>
        <translation>PI port</translation>
    </message>
    <message>
        <source>PI端口等于</source>
        <translation>PI port equals</translation>
    </message>
    <message>
        <source>触发动作</source>
        <translation>Trigger action</translation>
    </message>
    <message>
        <source>端口输出操作</source>
        <translation>Port output operation</translation>
    </message>
    <message>
        <source>端口输出操作: </source>
        <translation>Port output operation: </translation>
    </message>
    <message>
        <source>偏移数值</source>
        <translation>Offset value</translation>
    </message>
    <message>
        <source>跳转数值</source>
        <translation>Jump value</translation>
    </message>
    <message>
        <source>偏移数值:</source>
        <translation>Offset value:</translation>
    </message>
    <message>
        <source>跳转数值:</source>
        <translation>Jump value:</translation>
    </message>
    <message>
        <source>添加到列表-&gt;</source>
        <translation>Add to list -&gt;</translation>
    </message>
    <message>
        <source>扩展触发列表</source>
        <translation>Extended trigger list</translation>
    </message>
    <message>
        <source>PI值</source>
        <translation>PI value</translation>
    </message>
    <message>
        <source>掩码值</source>
        <translation>Mask value</translation>
    </message>
    <message>
        <source>动作类型</source>
        <translation>Action type</translation>
    </message>
    <message>
        <source>动作值</source>
        <translation>Action value</translation>
    </message>
    <message>
        <source>下载扩展触发列表</source>
        <translation>Download extended trigger list</translation>
    </message>
    <message>
        <source>输入触发列表操作</source>
        <translation>Trigger list operations</translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation>Delete selected</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
</context>
<context>
    <name>autosave</name>
    <message>
        <source>复位表</source>
        <translation>reset table</translation>
    </message>
    <message>
        <source>动作表</source>
        <translation>action table</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>过大（%1 字节；动作列表最多%2项，文件最大%3 MB），未读取任何项</source>
        <translation>is too large (%1 bytes; an action list holds at most %2 items, a file at most %3 MB); no item was read</translation>
    </message>
    <message>
        <source>无法读取，文件操作失败的原因是:%1，未读取任何项</source>
        <translation>cannot be read, the file operation failed, cause: %1; no item was read</translation>
    </message>
    <message>
        <source>第%1行格式不正确，读取了到该行为止的%2项，其后的内容未读取</source>
        <translation>has a malformed line %1; the %2 items up to that line were read, the rest was not</translation>
    </message>
    <message>
        <source>第%1行格式不正确，读取了该行之前的%2项，该行及其后的内容未读取</source>
        <translation>has a malformed line %1; the %2 items before that line were read, that line and the rest were not</translation>
    </message>
    <message>
        <source>原文件已原样保留为 %1，不会被覆盖。</source>
        <translation>The original file was kept as it was as %1 and will not be overwritten.</translation>
    </message>
    <message>
        <source>原文件无法改名保留（%1），为免覆盖，本次运行结束时不自动保存%2。</source>
        <translation>The original file could not be renamed to keep it (%1); so as not to overwrite it, the %2 is not saved automatically at the end of this run.</translation>
    </message>
    <message>
        <source>%1的自动保存文件 %2 %3。%4</source>
        <translation>The auto-save file of the %1, %2, %3. %4</translation>
    </message>
</context>
<context>
    <name>batchedit</name>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>移动距离</source>
        <translation>Move by</translation>
    </message>
    <message>
        <source>移动到</source>
        <translation>Move to</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>序列名称</source>
        <translation>Action name</translation>
    </message>
    <message>
        <source>动作类型</source>
        <translation>Action type</translation>
    </message>
    <message>
        <source>轴%1模式</source>
        <translation>Axis %1 mode</translation>
    </message>
    <message>
        <source>轴%1位置</source>
        <translation>Axis %1 position</translation>
    </message>
    <message>
        <source>多轴运动</source>
        <translation>Multi-axis</translation>
    </message>
    <message>
        <source>分散运动</source>
        <translation>Single-axis</translation>
    </message>
</context>
<context>
    <name>csv</name>
    <message>
        <source>文件操作失败的原因是:%1</source>
        <translation>The file operation failed, cause: %1</translation>
    </message>
    <message>
        <source>文件过大，不是动作列表文件：动作列表最多%1项，文件最大%2 MB。</source>
        <translation>The file is too large to be an action list file: an action list holds at most %1 items, a file at most %2 MB.</translation>
    </message>
    <message>
        <source>第%1行格式不正确，导入在此停止：已读取%2项，该行及其后的内容未导入。</source>
        <translation>Line %1 is malformed; the import stopped there: %2 items were read, that line and the rest were not imported.</translation>
    </message>
</context>
<context>
    <name>drvparam</name>
    <message>
        <source>轴序号</source>
        <translation>Axis</translation>
    </message>
    <message>
        <source>驱动开启</source>
        <translation>Driver on</translation>
    </message>
    <message>
        <source>控制方向相反</source>
        <translation>Reverse dir.</translation>
    </message>
    <message>
        <source>到达反向限位停止</source>
        <translation>Stop at negative limit</translation>
    </message>
    <message>
        <source>到达正向限位停止</source>
        <translation>Stop at positive limit</translation>
    </message>
    <message>
        <source>反向限位极性反转</source>
        <translation>Invert negative limit</translation>
    </message>
    <message>
        <source>正向限位极性反转</source>
        <translation>Invert positive limit</translation>
    </message>
    <message>
        <source>细分模式</source>
        <translation>Microsteps</translation>
    </message>
    <message>
        <source>最大行程</source>
        <translation>Max travel</translation>
    </message>
    <message>
        <source>转一圈行程</source>
        <translation>Travel/rev</translation>
    </message>
    <message>
        <source>开机复位速度</source>
        <translation>Reset speed</translation>
    </message>
    <message>
        <source>复位缓冲</source>
        <translation>Buffer</translation>
    </message>
    <message>
        <source>轴%1设置</source>
        <translation>Set axis %1</translation>
    </message>
    <message>
        <source>代码%1</source>
        <translation>Code %1</translation>
    </message>
</context>
<context>
    <name>firmware</name>
    <message>
        <source>文件太大，无法更新：%1 字节，固件最多 %2 字节。</source>
        <translation>The file is too large to update: %1 bytes, the firmware holds at most %2 bytes.</translation>
    </message>
    <message>
        <source>文件操作失败的原因是:%1（%2）</source>
        <translation>The file operation failed, cause: %1 (%2)</translation>
    </message>
</context>
<context>
    <name>itemlogic</name>
    <message>
        <source>轴%1</source>
        <translation>Axis %1</translation>
    </message>
    <message>
        <source>端口输出%1</source>
        <translation>Output %1</translation>
    </message>
    <message>
        <source>运行模式</source>
        <translation>Motion mode</translation>
    </message>
    <message>
        <source>步进值</source>
        <translation>Steps</translation>
    </message>
    <message>
        <source>加速度</source>
        <translation>Acceleration</translation>
    </message>
    <message>
        <source>减速度</source>
        <translation>Deceleration</translation>
    </message>
    <message>
        <source>运行速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>运行方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>输出操作</source>
        <translation>Operation</translation>
    </message>
    <message>
        <source>轴序号</source>
        <translation>Axis</translation>
    </message>
    <message>
        <source>同步X轴序号</source>
        <translation>Sync X axis</translation>
    </message>
    <message>
        <source>同步Y轴序号</source>
        <translation>Sync Y axis</translation>
    </message>
    <message>
        <source>第三点X轴坐标</source>
        <translation>Point X</translation>
    </message>
    <message>
        <source>第三点Y轴坐标</source>
        <translation>Point Y</translation>
    </message>
    <message>
        <source>第三点类型</source>
        <translation>Point type</translation>
    </message>
    <message>
        <source>数值类型</source>
        <translation>Value type</translation>
    </message>
    <message>
        <source>单轴运动设置</source>
        <translation>Single-axis motion</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>移动距离</source>
        <translation>Move by</translation>
    </message>
    <message>
        <source>移动到</source>
        <translation>Move to</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>多轴运动设置</source>
        <translation>Multi-axis motion</translation>
    </message>
    <message>
        <source>同步X/Y轴</source>
        <translation>Synchronized X/Y axes</translation>
    </message>
    <message>
        <source>圆弧移动第三参数</source>
        <translation>Arc third point</translation>
    </message>
    <message>
        <source>仅对圆弧移动有效。不可编辑，请在画线区电机并拖动鼠标画圆弧</source>
        <translation>For arc moves only. Not editable: click in the drawing area and drag the mouse to draw the arc</translation>
    </message>
    <message>
        <source>圆心点</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>经过点</source>
        <translation>Through point</translation>
    </message>
    <message>
        <source>端口输出</source>
        <translation>Port output</translation>
    </message>
    <message>
        <source>无操作</source>
        <translation>None</translation>
    </message>
    <message>
        <source>设置操作</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>或操作</source>
        <translation>OR</translation>
    </message>
    <message>
        <source>与操作</source>
        <translation>AND</translation>
    </message>
    <message>
        <source>异或操作</source>
        <translation>XOR</translation>
    </message>
    <message>
        <source>取反操作</source>
        <translation>Invert</translation>
    </message>
    <message>
        <source>清零操作</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>复位列表</source>
        <translation>Reset list</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>运动模式</source>
        <translation>Motion mode</translation>
    </message>
    <message>
        <source>目标位置</source>
        <translation>Target position</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>运动方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>无运动</source>
        <translation>No motion</translation>
    </message>
    <message>
        <source>直线移动距离</source>
        <translation>Line by</translation>
    </message>
    <message>
        <source>直线移动到</source>
        <translation>Line to</translation>
    </message>
    <message>
        <source>圆弧移动距离</source>
        <translation>Arc by</translation>
    </message>
    <message>
        <source>圆弧移动到</source>
        <translation>Arc to</translation>
    </message>
    <message>
        <source>毫米</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>反向</source>
        <translation>Negative</translation>
    </message>
    <message>
        <source>正向</source>
        <translation>Positive</translation>
    </message>
</context>
<context>
    <name>motionpage</name>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>移动距离</source>
        <translation>Move by</translation>
    </message>
    <message>
        <source>移动到</source>
        <translation>Move to</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>无运动</source>
        <translation>No motion</translation>
    </message>
    <message>
        <source>直线移动距离</source>
        <translation>Line by</translation>
    </message>
    <message>
        <source>直线移动到</source>
        <translation>Line to</translation>
    </message>
    <message>
        <source>圆弧移动距离</source>
        <translation>Arc by</translation>
    </message>
    <message>
        <source>圆弧移动到</source>
        <translation>Arc to</translation>
    </message>
    <message>
        <source>毫米</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>步进值</source>
        <translation>Steps</translation>
    </message>
    <message>
        <source>反向</source>
        <translation>Negative</translation>
    </message>
    <message>
        <source>正向</source>
        <translation>Positive</translation>
    </message>
    <message>
        <source>轴%1</source>
        <translation>Axis %1</translation>
    </message>
    <message>
        <source>圆心点</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>经过点</source>
        <translation>Through point</translation>
    </message>
    <message>
        <source>无操作</source>
        <translation>None</translation>
    </message>
    <message>
        <source>设置操作</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>或操作</source>
        <translation>OR</translation>
    </message>
    <message>
        <source>与操作</source>
        <translation>AND</translation>
    </message>
    <message>
        <source>异或操作</source>
        <translation>XOR</translation>
    </message>
    <message>
        <source>取反操作</source>
        <translation>Invert</translation>
    </message>
    <message>
        <source>清零操作</source>
        <translation>Clear</translation>
    </message>
</context>
<context>
    <name>pathrender</name>
    <message>
        <source>轴%1 (mm)</source>
        <translation>Axis %1 (mm)</translation>
    </message>
</context>
<context>
    <name>plat::CPropertyGrid</name>
    <message>
        <source>属性</source>
        <translation>Properties</translation>
    </message>
</context>
<context>
    <name>plat::CReportGrid</name>
    <message>
        <source>未知(%1)</source>
        <translation>Unknown (%1)</translation>
    </message>
</context>
<context>
    <name>plat::CRibbonBar</name>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>快速访问工具栏</source>
        <translation>Quick access toolbar</translation>
    </message>
</context>
<context>
    <name>plat::MessageBox</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>plat::ddx</name>
    <message>
        <source>请输入一个数字。</source>
        <translation>Please enter a number.</translation>
    </message>
    <message>
        <source>请输入一个 %1 至 %2 之间的数字。</source>
        <translation>Please enter a number between %1 and %2.</translation>
    </message>
</context>
<context>
    <name>simmode</name>
    <message>
        <source>无法确定程序路径</source>
        <translation>Cannot determine the program path</translation>
    </message>
    <message>
        <source>找不到模拟控制器（%1）</source>
        <translation>Simulated controller not found (%1)</translation>
    </message>
    <message>
        <source>无法启动模拟模式: %1</source>
        <translation>Cannot start the simulated mode: %1</translation>
    </message>
    <message>
        <source>找不到模拟控制器程序（%1），使用进程内的模拟控制器</source>
        <translation>Simulated controller program not found (%1); using the in-process simulated controller</translation>
    </message>
    <message>
        <source>无法启动模拟控制器: %1</source>
        <translation>Cannot start the simulated controller: %1</translation>
    </message>
    <message>
        <source>模拟控制器没有启动，使用进程内的模拟控制器</source>
        <translation>The simulated controller did not start; using the in-process simulated controller</translation>
    </message>
    <message>
        <source>模拟控制器没有响应，使用进程内的模拟控制器</source>
        <translation>The simulated controller does not answer; using the in-process simulated controller</translation>
    </message>
</context>
<context>
    <name>statustext</name>
    <message>
        <source>软件版本V%1 </source>
        <translation>Software V%1 </translation>
    </message>
    <message>
        <source>主板版本V%1 </source>
        <translation>Main board V%1 </translation>
    </message>
    <message>
        <source>驱动板版本V%1 </source>
        <translation>Driver board V%1 </translation>
    </message>
    <message>
        <source>通信板版本V%1</source>
        <translation>Communication board V%1</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>加速</source>
        <translation>Accelerating</translation>
    </message>
    <message>
        <source>减速</source>
        <translation>Decelerating</translation>
    </message>
    <message>
        <source>匀速</source>
        <translation>Constant speed</translation>
    </message>
    <message>
        <source>未知(%1)</source>
        <translation>Unknown (%1)</translation>
    </message>
    <message>
        <source>反向</source>
        <translation>Negative</translation>
    </message>
    <message>
        <source>正向</source>
        <translation>Positive</translation>
    </message>
</context>
<context>
    <name>trig</name>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>从1到0</source>
        <translation>From 1 to 0</translation>
    </message>
    <message>
        <source>从0到1</source>
        <translation>From 0 to 1</translation>
    </message>
    <message>
        <source>端口输出</source>
        <translation>Port output</translation>
    </message>
    <message>
        <source>动作序列偏移</source>
        <translation>Table offset</translation>
    </message>
    <message>
        <source>动作序列跳转</source>
        <translation>Table jump</translation>
    </message>
    <message>
        <source>设置操作</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>或操作</source>
        <translation>OR</translation>
    </message>
    <message>
        <source>与操作</source>
        <translation>AND</translation>
    </message>
    <message>
        <source>类型%1</source>
        <translation>Type %1</translation>
    </message>
</context>
</TS>
