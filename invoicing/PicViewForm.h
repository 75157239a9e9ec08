#pragma once
// The picture of one document of an incoming invoice ("Kép megtekintése/
// szerkesztése"): a modal dialog in which the operator scans a page, turns
// it by a quarter, zooms with the wheel and pans with the mouse, names it,
// writes it to a local file, and hands it back with "Mentés" (the invoice
// window stores it). The picture is always RGB888. A file that cannot be
// read or written says so and leaves the picture as it was. The scanner is
// TdmTwain's (DmTwain.h): the first view shown makes it, the view destroyed
// frees it; the view takes the first image, cut to 1500 pixels on its longer
// side, and cancels the rest.
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QString>

#include <functional>

#include "platform/scan/SaneScanner.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace ledvik {

// The size a scanned page is drawn into: its longer side at most 1500
// pixels, the other in proportion, cut to whole pixels.
QSize ScannedPageSize(const QSize& scanned);
// The picture turned by a quarter to the right or to the left, pixel by
// pixel (RGB888 and one-byte pictures keep their format).
QImage TurnedRight(const QImage& picture);
QImage TurnedLeft(const QImage& picture);
// Writes the picture: a bitmap when the name ends in exactly ".bmp", JPEG of
// quality 65 otherwise (".BMP" too). false when the file was not written.
bool WritePictureFile(const QImage& picture, const QString& path);

class TPicViewForm : public QDialog {
  Q_OBJECT
 public:
  explicit TPicViewForm(QWidget* parent = nullptr);
  ~TPicViewForm() override;

  enum class TLoad { Loaded, NotJpeg, Unreadable };

  // 1: the acquisition starts when the dialog is shown.
  int FScanMode = 0;
  // The picture the caller uploads or downloads into.
  QImage& Bitmap() { return FBitmap; }
  double Zoom() const { return FZoom; }

  // A JPEG file as the picture; false for any other (the view then has no
  // picture) and for a JPEG that cannot be read (an error box, the picture kept).
  bool loadOpenDialogFile(const QString& path);
  TLoad LoadFile(const QString& path);
  // The picture taken over from the caller (a downloaded page).
  void SetPicture(const QImage& picture);

  void Draw();
  // One wheel step in (+1) or out (-1).
  void ZoomStep(int direction);
  void btnRotClockwiseClick();
  void btnRotCounterClockwiseClick();
  // "Mentés fájlba...": the dialog, then the file.
  void btnSaveClick();
  bool SaveToFile(const QString& path);
  void ImageAcquired(const QImage& image, bool& cancel);

  // The save dialog's answer (tests); empty: cancelled.
  std::function<QString(const QString& start)> FChooseSaveFile;

  QLineEdit* edPic;
  QPushButton* btnUpload;
  QPushButton* btnSave;
  QToolButton* btnRotClockwise;
  QToolButton* btnRotCounterClockwise;
  QScrollArea* ScrollBox1;
  QLabel* imgPic;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QImage FBitmap;
  double FZoom = 1.0;
  QPoint FMouse;
  QString FSaveFolder;
};

}  // namespace ledvik
