/*
 * Shows and changes one picture, FBitmap: a scan, a loaded file or the caller replaces it, a turn
 * rewrites it, and Draw() renders it into imgPic at the scale FZoom. Zooming touches only the
 * rendered copy, so turning and saving work on the full picture. Showing the dialog connects the
 * scanner's image callback to ImageAcquired() and, in scan mode 1, starts the acquisition once the
 * event loop runs. Whatever changes FBitmap or FZoom must call Draw() afterwards, or the label
 * keeps the old image.
 */
#include "invoicing/PicViewForm.h"
#include "invoicing/DmTwain.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/Constants.h"
#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "core/UserSettings.h"
#include "platform/JpegFile.h"
#include "platform_ui/scan/ScanSourceDialog.h"
#include "ui/FileDialogs.h"
#include "ui/FormPlacement.h"

namespace ledvik {

namespace {

constexpr int kLongestSide = 1500;
// Bounds zooming in, by the longer side of the rendered copy; the picture itself may be larger.
constexpr int kLargestZoomed = 3072;
constexpr double kZoomStep = 0.05;
constexpr double kSmallestZoom = 0.2;
constexpr int kJpegQuality = 65;
const QString kSection = QStringLiteral("Application");

// The picture in a format whose pixels the turn copies byte by byte.
QImage TurnSource(const QImage& picture) {
  // These formats hold whole bytes per pixel (3 or 1), which Turned() relies on; anything else
  // becomes RGB888 and loses its alpha channel, if it has one.
  const QImage::Format f = picture.format();
  if (f == QImage::Format_RGB888 || f == QImage::Format_Grayscale8 || f == QImage::Format_Indexed8) return picture;
  return picture.convertToFormat(QImage::Format_RGB888);
}

// Copies source pixel (x, y) to the target position place(x, y).
template <typename Place>
QImage Turned(const QImage& picture, Place place) {
  const QImage src = TurnSource(picture);
  if (src.isNull()) return src;
  // The sides are swapped for the quarter turn. The new image starts uninitialised, so place must
  // map the source pixels one to one onto it, leaving no gap.
  QImage dst(src.height(), src.width(), src.format());
  // Indexed pixels are only numbers into the colour table, so without it the turned picture would
  // have no colours.
  if (src.format() == QImage::Format_Indexed8) dst.setColorTable(src.colorTable());
  const int bytes = src.depth() / 8;
  for (int y = 0; y < src.height(); ++y) {
    const uchar* line = src.constScanLine(y);
    for (int x = 0; x < src.width(); ++x) {
      const QPoint at = place(x, y, src.width(), src.height());
      // Both rows are addressed through their scan lines because QImage pads rows to a multiple of
      // 4 bytes; width times bytes is not the distance between rows.
      std::memcpy(dst.scanLine(at.y()) + at.x() * bytes, line + x * bytes, size_t(bytes));
    }
  }
  return dst;
}

}  // namespace

QSize ScannedPageSize(const QSize& s) {
  // An empty size goes back unchanged, which also keeps the divisions below from dividing by zero.
  if (s.width() <= 0 || s.height() <= 0) return s;
  if (s.width() > s.height()) {
    const int w = std::min(kLongestSide, s.width());
    // Multiplying before dividing keeps the proportion until the final cut: 3000 x 2000 becomes
    // 1500 x 1000, while 1200 x 800 stays as it is.
    return {w, int(qint64(w) * s.height() / s.width())};
  }
  // A square page comes here too. An upright 2480 x 3508 becomes 1060 x 1500, as 1500 * 2480 /
  // 3508 is 1060.4.
  const int h = std::min(kLongestSide, s.height());
  return {int(qint64(h) * s.width() / s.height()), h};
}

// In a picture 4 wide and 3 high the top left pixel (0, 0) lands at column 2, row 0, the top right
// corner of the 3 x 4 result.
QImage TurnedRight(const QImage& picture) {
  // Column x, row y goes to row x, column (height - 1 - y).
  return Turned(picture, [](int x, int y, int, int h) { return QPoint(h - 1 - y, x); });
}

// In the same 4 x 3 picture the top left pixel lands at column 0, row 3, the bottom left corner.
QImage TurnedLeft(const QImage& picture) {
  // Column x, row y goes to row (width - 1 - x), column y.
  return Turned(picture, [](int x, int y, int w, int) { return QPoint(y, w - 1 - x); });
}

bool WritePictureFile(const QImage& picture, const QString& path) {
  // Only the exact lower-case extension makes a bitmap.
  if (QFileInfo(path).suffix() == QStringLiteral("bmp")) return picture.save(path, "BMP");
  return SaveJpeg(picture, path, kJpegQuality);
}

// ------------------------------------------------------------------ the view

TPicViewForm::TPicViewForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PicViewForm"));
  setWindowTitle(QStringLiteral("Kép megtekintése/szerkesztése"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Kép neve:"), this));
  edPic = new QLineEdit(this);
  edPic->setObjectName(QStringLiteral("edPic"));
  edPic->setMaxLength(200);
  top->addWidget(edPic, 1);
  btnUpload = new QPushButton(QStringLiteral("Mentés"), this);
  btnUpload->setObjectName(QStringLiteral("btnUpload"));
  btnSave = new QPushButton(QStringLiteral("Mentés fájlba..."), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  // Push buttons in a QDialog are auto-default, so Enter in the name field would otherwise press
  // one of them.
  btnUpload->setAutoDefault(false);
  btnSave->setAutoDefault(false);
  top->addWidget(btnUpload);
  top->addWidget(btnSave);
  auto turnButton = [this, top](const char* name, const QString& hint, QStyle::StandardPixmap icon, const QString& text) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setToolTip(hint);
    b->setText(text);
    b->setIcon(style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    top->addWidget(b);
    return b;
  };
  btnRotCounterClockwise = turnButton("btnRotCounterClockwise", QStringLiteral("Forgatás balra 90 fokkal"),
                                      QStyle::SP_ArrowLeft, QStringLiteral("↶"));
  btnRotClockwise = turnButton("btnRotClockwise", QStringLiteral("Forgatás jobbra 90 fokkal"), QStyle::SP_ArrowRight,
                               QStringLiteral("↷"));
  layout->addLayout(top);
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  imgPic = new QLabel;
  imgPic->setObjectName(QStringLiteral("imgPic"));
  imgPic->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The label is made without a parent; the scroll area takes ownership of it here.
  ScrollBox1->setWidget(imgPic);
  // The label must keep the size Draw() gives it, since the scroll ranges follow from that size.
  ScrollBox1->setWidgetResizable(false);
  layout->addWidget(ScrollBox1, 1);
  // The viewport is watched for the wheel, before the scroll area can scroll by it, and the label
  // for dragging.
  ScrollBox1->viewport()->installEventFilter(this);
  imgPic->installEventFilter(this);

  // A plain placeholder in the button colour, so that Draw() has a picture before anything is
  // loaded or scanned.
  FBitmap = QImage(500, 500, QImage::Format_RGB888);
  FBitmap.fill(palette().color(QPalette::Button));
  // Only closes the dialog as accepted; the caller then takes the picture from Bitmap() and the
  // name from edPic.
  connect(btnUpload, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnSave, &QPushButton::clicked, this, &TPicViewForm::btnSaveClick);
  connect(btnRotClockwise, &QToolButton::clicked, this, &TPicViewForm::btnRotClockwiseClick);
  connect(btnRotCounterClockwise, &QToolButton::clicked, this, &TPicViewForm::btnRotCounterClockwiseClick);
  resize(794, 512);
  Draw();
}

TPicViewForm::~TPicViewForm() { TdmTwain::Free(); }

void TPicViewForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, such as after minimising; going on would
  // start a second acquisition.
  if (event->spontaneous()) return;
  ApplyBoundsText(this, ReadUserSettingStr(kSection, FormDescriptorKey(this), QString()), 300);
  TdmTwain* module = TdmTwain::Create({});
  // The callback is kept by the scanner module, not by this dialog, so it holds a guarded pointer
  // and ignores an image that comes after the dialog is gone.
  QPointer<TPicViewForm> self(this);
  module->OnImageAcquired = [self](const QImage& image, bool& cancel) {
    if (self) self->ImageAcquired(image, cancel);
  };
  // The zero timer lets the show event finish first. The module is looked up again when the timer
  // fires, because it may have been freed by then.
  if (FScanMode == 1)
    QTimer::singleShot(0, this, [self] {
      if (TdmTwain* twain = TdmTwain::Instance(); twain && self) twain->StartAcquire();
    });
  Draw();
  edPic->setFocus();
}

void TPicViewForm::done(int result) {
  // Accepting, rejecting and closing the dialog all pass through done(), so the bounds are stored
  // either way, under the key showEvent() reads.
  WriteUserSettingStr(kSection, FormDescriptorKey(this), BoundsText(this));
  QDialog::done(result);
}

void TPicViewForm::Draw() {
  // LoadFile() leaves a null picture for a file that is not a JPEG; the label is then emptied
  // instead of keeping the old image.
  if (FBitmap.isNull()) {
    imgPic->clear();
    imgPic->resize(0, 0);
    return;
  }
  const QSize size(int(FBitmap.width() * FZoom), int(FBitmap.height() * FZoom));
  imgPic->resize(size);
  // Scaled from the full picture each time, so repeated zooming does not add up losses. At 0.5 a
  // 1500 x 1060 picture is shown as 750 x 530.
  imgPic->setPixmap(QPixmap::fromImage(FBitmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TPicViewForm::ZoomStep(int direction) {
  if (FBitmap.isNull()) return;
  // The step is cut so that neither side passes the limit: a 1500 x 1000 picture goes from 2.0 to
  // 2.048 (3072 / 1500), not to 2.05.
  if (direction > 0)
    FZoom = std::min({FZoom + kZoomStep, double(kLargestZoomed) / FBitmap.width(),
                      double(kLargestZoomed) / FBitmap.height()});
  else
    FZoom = std::max(FZoom - kZoomStep, kSmallestZoom);
  Draw();
}

void TPicViewForm::btnRotClockwiseClick() {
  // The turn keeps one-byte formats, and a caller can put such a picture in through Bitmap(); the
  // conversion restores RGB888.
  FBitmap = TurnedRight(FBitmap).convertToFormat(QImage::Format_RGB888);
  Draw();
}

void TPicViewForm::btnRotCounterClockwiseClick() {
  FBitmap = TurnedLeft(FBitmap).convertToFormat(QImage::Format_RGB888);
  Draw();
}

void TPicViewForm::btnSaveClick() {
  const QString start = FSaveFolder.isEmpty() ? DocumentsFolder() : FSaveFolder;
  QString path = FChooseSaveFile
                     ? FChooseSaveFile(start)
                     : ChooseSaveFileName(this, QStringLiteral("Kép mentése fájlba"), start,
                                          QStringLiteral("JPEG fájlok (*.jpg);;Bitmap fájlok (*.bmp)"));
  if (path.isEmpty()) return;
  // The extension decides the file format, so a name without one gets it before the file is
  // written.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".jpg");
  FSaveFolder = QFileInfo(path).absolutePath();
  SaveToFile(path);
}

bool TPicViewForm::SaveToFile(const QString& path) {
  if (FBitmap.isNull() || !WritePictureFile(FBitmap, path)) {
    ShowErrorMessage(QStringLiteral("A kép mentése nem sikerült: ") + path);
    return false;
  }
  ShowInfoMessage(QStringLiteral("A mentés megtörtént!"));
  return true;
}

TPicViewForm::TLoad TPicViewForm::LoadFile(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  // Only the name is judged here, and loosely, as the suffix need only contain the text; whether
  // the content is a JPEG shows when it is decoded.
  if (!suffix.contains(QStringLiteral("jpg")) && !suffix.contains(QStringLiteral("jpeg"))) {
    FBitmap = QImage();
    Draw();
    return TLoad::NotJpeg;
  }
  QFile file(path);
  // A file that cannot be opened and one that cannot be decoded both end as a null image, and so
  // in the same message.
  const QImage loaded = file.open(QIODevice::ReadOnly) ? DecodeJpeg(file.readAll()) : QImage();
  if (loaded.isNull()) {
    ShowErrorMessage(QStringLiteral("A kép nem olvasható: ") + path);
    return TLoad::Unreadable;
  }
  SetPicture(loaded);
  return TLoad::Loaded;
}

bool TPicViewForm::loadOpenDialogFile(const QString& path) { return LoadFile(path) == TLoad::Loaded; }

void TPicViewForm::SetPicture(const QImage& picture) {
  FBitmap = picture.convertToFormat(QImage::Format_RGB888);
  // A new picture starts at its own size, whatever zoom the previous one had.
  FZoom = 1.0;
  Draw();
}

void TPicViewForm::ImageAcquired(const QImage& image, bool& cancel) {
  const QImage page = image.convertToFormat(QImage::Format_RGB888);
  // ScannedPageSize() has already kept the proportion, so the scaling may ignore it.
  SetPicture(page.scaled(ScannedPageSize(page.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  cancel = true;
}

bool TPicViewForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Wheel:
      if (watched == ScrollBox1->viewport()) {
        // One event is one step however large its delta. A purely sideways turn (delta 0) does not
        // zoom, but is swallowed as well.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta != 0) ZoomStep(delta > 0 ? 1 : -1);
        return true;
      }
      break;
    case QEvent::MouseButtonPress:
      // Global coordinates are needed because the label itself moves while it is dragged;
      // positions relative to it would shift with it.
      if (watched == imgPic) FMouse = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      break;
    case QEvent::MouseMove:
      if (watched == imgPic) {
        auto* move = static_cast<QMouseEvent*>(event);
        if (move->buttons() & Qt::LeftButton) {
          const QPoint at = move->globalPosition().toPoint();
          // Dragging up by 10 pixels raises the scroll value by 10, so the picture follows the
          // pointer. The scroll bar clamps the value at its ends.
          ScrollBox1->verticalScrollBar()->setValue(ScrollBox1->verticalScrollBar()->value() + FMouse.y() - at.y());
          ScrollBox1->horizontalScrollBar()->setValue(ScrollBox1->horizontalScrollBar()->value() + FMouse.x() -
                                                      at.x());
          // The next move is measured from here; without this the whole distance since the press
          // would be added again.
          FMouse = at;
        }
      }
      break;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace ledvik
